// The receiver's answers that command dialogs open with, taken out of the
// decoded-message store as the receiver sent them, so that the dialogs read
// bytes and need not know the store's records.
#pragma once

#include <cstdint>
#include <vector>

class CData;

namespace zelvo::gui {

// The parameter report (MID 43) of a command as the receiver sent it,
// {43, command MID, ...}; empty when the store holds none for that command.
std::vector<std::uint8_t> CommandParamReport(const CData& store, int commandMid);

// The APM block of the receiver's navigation parameters laid out as bytes
// 1..10 of the APM command; false when the store holds no APM block.
bool ApmParameterRecord(const CData& store, std::uint8_t record[10]);

}  // namespace zelvo::gui
