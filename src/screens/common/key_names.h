#pragma once
// The name of a key as the keyboard shows it ("F8", "Space"), for hints and buttons.
#include <QString>

namespace velkari {

QString keyDisplayName(int key);

} // namespace velkari
