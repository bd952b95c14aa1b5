#pragma once
// The news server's query and answer: the query address, the acceptance marker and the parts of the
// answer that the window shows (the advertising switch and fragment, the recommendations block).
// Texts are GBK byte strings. No toolkit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wdx {

inline constexpr int kClientVersion = 20100208;
inline constexpr std::string_view kClientName = "WDXReader3";
inline constexpr std::string_view kAcceptanceMarker = "[[ZareVirEve";

// Format("%s/wdx?cl=%s&vs=%d&mc=%s"): nothing is escaped. `machineId` is the unsigned decimal CRC.
std::string NewsQueryAddress(std::string_view base, std::string_view client, int version,
                             std::uint32_t machineId);
// The unsigned CRC of the whole text of the adapters' addresses ("mac not found" without adapters).
std::uint32_t MachineId(std::string_view macText);

bool IsAcceptedAnswer(std::string_view text);

// Lines as a string list reads them: a line ends at CR, LF or CR LF; a final line break adds no line.
std::vector<std::string> SplitLines(std::string_view text);
// The lines joined with CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// A Boolean as the framework reads one: a number (non-zero is true) or "true"/"false" in any case;
// anything else gives `fallback`.
bool TextToBool(std::string_view text, bool fallback);
// The switch of the first line: the text between "<!--" and "-->" of the lower-cased line, trimmed.
bool AdvertisingSwitch(std::string_view firstLine);

struct TNewsParts {
    bool ShowAdvertisement = false;
    std::string Advertisement; // the fragment between "[[DATA" and "]]" (may be empty)
    // The lines of the block between "[[FRESS" and "]]"; none when the block is empty or missing.
    std::optional<std::vector<std::string>> Recommendations;
};
// What the window takes from the answer's lines (none: nothing to do).
std::optional<TNewsParts> ReadNewsDocument(const std::vector<std::string>& lines);

} // namespace wdx
