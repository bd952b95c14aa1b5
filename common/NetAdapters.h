#pragma once
// Hardware addresses of the computer's network adapters (the online machine identifier is built
// from them). Thread-safe: the online worker calls these on its own thread.
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace wdx {

struct NetAdapter {
    QString name;
    QString hardwareAddress; // as QNetworkInterface::hardwareAddress gives it: "AA:BB:CC:DD:EE:FF"
    bool loopback = false;
};

// The adapters that count: not loopback, with a 6-byte hardware address that is not all zero,
// in the order the source lists them.
std::vector<NetAdapter> ListAdapters();

// Adapter `number` (0-based, in ListAdapters order) as 12 upper-case hexadecimal digits, or
// "mac not found" when there is no such adapter.
std::string GetAdapterMac(unsigned char number);
// All adapters' addresses concatenated, or "mac not found" when there is none.
std::string GetMacAddress();

// Where the adapters come from: by default the machine's interfaces (QNetworkInterface).
// Tests install a fixed list; an empty function restores the default.
void SetAdapterSource(std::function<std::vector<NetAdapter>()> source);

} // namespace wdx
