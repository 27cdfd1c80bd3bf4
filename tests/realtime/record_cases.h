#pragma once
// Rows of the decoding tables (QTest::addColumn and newRow inside).
namespace velkari::test {
void argumentReadersRows();
void hubEventsRows();
void changeKeysRows();
} // namespace velkari::test
