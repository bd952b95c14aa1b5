/*
 * Lists the machine's network adapters and turns their hardware addresses into 12 upper-case
 * hexadecimal digits, dropping loopback adapters and addresses that are not 6 non-zero bytes. The
 * adapter source is a function shared by every thread and guarded by one mutex: SetAdapterSource
 * swaps it, and ListAdapters copies it under the lock. GetAdapterMac and GetMacAddress each call
 * ListAdapters again, so every call sees the adapters as they are at that moment.
 */
#include "common/NetAdapters.h"

#include <QNetworkInterface>

#include <mutex>

namespace wdx {

namespace {

// A function-local static is built on first use, and the language makes that first use
// thread-safe, so no order of static initialisation across files matters.
std::mutex& SourceLock() {
    static std::mutex lock;
    return lock;
}

std::function<std::vector<NetAdapter>()>& Source() {
    static std::function<std::vector<NetAdapter>()> source;
    return source;
}

// An interface counts as loopback when either its type or its flags say so.
std::vector<NetAdapter> SystemAdapters() {
    std::vector<NetAdapter> adapters;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        adapters.push_back(NetAdapter{iface.name(), iface.hardwareAddress(),
                                      iface.type() == QNetworkInterface::Loopback ||
                                          iface.flags().testFlag(QNetworkInterface::IsLoopBack)});
    return adapters;
}

// "aa:bb:cc:dd:ee:ff" (or "-" separated) -> "AABBCCDDEEFF"; empty unless it is 6 bytes, not all zero.
std::string HexDigits(const QString& hardwareAddress) {
    std::string digits;
    for (const QChar c : hardwareAddress) {
        const char16_t u = c.unicode();
        // Separators are skipped wherever they stand, so mixed ":" and "-" are accepted too. Any
        // other character, a space for instance, rejects the whole address.
        if (u == u':' || u == u'-') continue;
        if (u >= u'0' && u <= u'9')
            digits += static_cast<char>(u);
        else if (u >= u'a' && u <= u'f')
            digits += static_cast<char>(u - u'a' + 'A');
        else if (u >= u'A' && u <= u'F')
            digits += static_cast<char>(u);
        else
            return {};
    }
    // For example "00:1a:2b:3c:4d:5e" gives "001A2B3C4D5E". An 8-byte address (16 digits) or an
    // all-zero one gives an empty string.
    if (digits.size() != 12 || digits.find_first_not_of('0') == std::string::npos) return {};
    return digits;
}

const char* const kNotFound = "mac not found";

} // namespace

std::vector<NetAdapter> ListAdapters() {
    std::function<std::vector<NetAdapter>()> source;
    {
        std::lock_guard<std::mutex> guard(SourceLock());
        // Only the copy is made under the lock, and the source runs outside it. A slow source then
        // blocks no other caller, and a source that calls SetAdapterSource cannot deadlock.
        source = Source();
    }
    std::vector<NetAdapter> result;
    for (NetAdapter& adapter : source ? source() : SystemAdapters())
        if (!adapter.loopback && !HexDigits(adapter.hardwareAddress).empty())
            result.push_back(std::move(adapter));
    return result;
}

std::string GetAdapterMac(unsigned char number) {
    const std::vector<NetAdapter> adapters = ListAdapters();
    // Because `number` is an unsigned char, at most the first 256 adapters can be reached.
    return number < adapters.size() ? HexDigits(adapters[number].hardwareAddress) : kNotFound;
}

std::string GetMacAddress() {
    const std::vector<NetAdapter> adapters = ListAdapters();
    if (adapters.empty()) return kNotFound;
    std::string all;
    for (const NetAdapter& adapter : adapters)
        all += HexDigits(adapter.hardwareAddress);
    return all;
}

void SetAdapterSource(std::function<std::vector<NetAdapter>()> source) {
    std::lock_guard<std::mutex> guard(SourceLock());
    Source() = std::move(source);
}

} // namespace wdx
