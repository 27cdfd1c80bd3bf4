#pragma once
// Below every layer: included from above, as allowed.
struct Record {};
