#pragma once
// The book protocol handler, free of any platform: the registration object for the scheme with its
// accept and content callbacks, and the per-request protocol object that fetches the whole body at
// start and hands it out on reads. A platform adapter (the engine's scheme handler) drives both.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "book/Stream.h"

namespace wdx {

constexpr int32_t S_OK_ = 0;
constexpr int32_t S_FALSE_ = 1;
constexpr int32_t E_PENDING_ = static_cast<int32_t>(0x8000000Au);
constexpr int32_t E_NOTIMPL_ = static_cast<int32_t>(0x80004001u);
// first data | last data | data fully available
constexpr uint32_t kReportAllData = 13;

// Where a scheme gets installed and removed; the platform adapter provides it.
class IProtocolRegistry {
public:
    virtual ~IProtocolRegistry() = default;
    virtual void RegisterNameSpace(const std::string& protocol) = 0;
    virtual void UnregisterNameSpace(const std::string& protocol) = 0;
};

class TDynPtl {
public:
    using TAcceptEvent = std::function<void(const std::string& address, bool& accepted)>;
    using TContentEvent = std::function<void(const std::string& address, TStream& output)>;

    TDynPtl() = default;
    ~TDynPtl();
    TDynPtl(const TDynPtl&) = delete;
    TDynPtl& operator=(const TDynPtl&) = delete;

    const std::string& Protocol() const { return Protocol_; }
    // Takes the name only while not active.
    void SetProtocol(const std::string& name);
    bool Active() const { return Active_; }
    void SetActive(bool active);
    // Where registration goes; without one, activation only records the state.
    void SetRegistry(IProtocolRegistry* registry);

    bool CanHandle(const std::string& address) const;
    std::unique_ptr<TMemoryStream> GetContent(const std::string& address) const;

    TAcceptEvent OnAccept;
    TContentEvent OnGetContent;

private:
    std::string Protocol_ = "local";
    bool Active_ = false;
    IProtocolRegistry* registry_ = nullptr;
};

// The program's single registration object.
TDynPtl& DynPtl();

// What the protocol object reports to its caller (the engine's request).
class IProtocolSink {
public:
    virtual ~IProtocolSink() = default;
    virtual void ReportData(uint32_t flags, uint32_t progress, uint32_t progressMax) = 0;
    virtual void ReportResult(int32_t result, uint32_t error, const std::string& text) = 0;
};

class TWDXNS {
public:
    explicit TWDXNS(TDynPtl& registration = DynPtl()) : registration_(registration) {}
    int32_t Start(const std::string& address, IProtocolSink* sink, uint32_t flags = 0);
    int32_t Continue() { return S_OK_; }
    int32_t Abort() { return E_NOTIMPL_; }
    int32_t Terminate();
    int32_t Suspend() { return E_NOTIMPL_; }
    int32_t Resume() { return E_NOTIMPL_; }
    int32_t Read(void* buffer, uint32_t count, uint32_t& countRead);
    int32_t Seek() { return E_NOTIMPL_; }
    int32_t LockRequest() { return S_OK_; }
    int32_t UnlockRequest() { return S_OK_; }

    // Hands the body not yet read over to the caller, for adapters that pass it on whole: no copy is made.
    // The request then counts as fully delivered.
    std::string TakeData();

    bool Loaded() const { return loaded_; }
    uint32_t Size() const { return size_; }
    const std::string& Address() const { return address_; }

private:
    bool LoadData();

    TDynPtl& registration_;
    std::string address_;
    bool loaded_ = false;
    int32_t delivered_ = 0;
    uint32_t size_ = 0;
    IProtocolSink* sink_ = nullptr;
    std::unique_ptr<TMemoryStream> data_;
};

} // namespace wdx
