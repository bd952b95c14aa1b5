/*
 * Implements the scheme registration object and the per-request protocol object. Activating or
 * deactivating the registration installs or removes the scheme through the registry when one is
 * set. Start asks the registration whether it accepts the address, loads the whole body through
 * its content callback, and reports everything as available at once. Afterwards Read hands the
 * body out in pieces, or TakeData hands over the rest in one go.
 */
#include "book/WDXNs.h"

#include "common/DebugLog.h"

#include <algorithm>
#include <exception>

namespace wdx {

TDynPtl::~TDynPtl() {
    if (Active_) SetActive(false);
}

void TDynPtl::SetProtocol(const std::string& name) {
    // Renaming is refused while active, so removal uses the same name that was installed.
    if (!Active_ && name != Protocol_) Protocol_ = name;
}

void TDynPtl::SetActive(bool active) {
    // Setting the same state again does nothing, so a scheme is never installed twice.
    if (active == Active_) return;
    if (registry_) {
        if (active) {
            registry_->RegisterNameSpace(Protocol_);
        } else {
            registry_->UnregisterNameSpace(Protocol_);
        }
    }
    // The state is kept even without a registry, and SetRegistry installs it later.
    Active_ = active;
}

void TDynPtl::SetRegistry(IProtocolRegistry* registry) {
    registry_ = registry;
    // Activated before the platform was ready: install now.
    if (registry_ && Active_) registry_->RegisterNameSpace(Protocol_);
}

bool TDynPtl::CanHandle(const std::string& address) const {
    if (!OnAccept) return false;
    bool accepted = false;
    OnAccept(address, accepted);
    return accepted;
}

std::unique_ptr<TMemoryStream> TDynPtl::GetContent(const std::string& address) const {
    // Without a content callback the body is an error page naming the address.
    if (!OnGetContent) {
        return std::make_unique<TMemoryStream>("<html><body><h3>Load " + address +
                                               " Error.</h3></body></html>");
    }
    auto body = std::make_unique<TMemoryStream>();
    OnGetContent(address, *body);
    body->SetPosition(0);
    return body;
}

TDynPtl& DynPtl() {
    static TDynPtl instance;
    return instance;
}

bool TWDXNS::LoadData() {
    try {
        if (!registration_.CanHandle(address_)) return false;
        std::unique_ptr<TMemoryStream> body = registration_.GetContent(address_);
        // The bytes move into a fresh stream, and the returned body is left empty.
        data_ = std::make_unique<TMemoryStream>(std::move(body->Data()));
        data_->SetPosition(0);
        // The size is cut to 32 bits for the sink and Read.
        size_ = static_cast<uint32_t>(data_->Size());
        return true;
    } catch (const std::exception& e) {
        DebugLog("TWDXNS.LoadData", e.what());
        data_.reset();
        return false;
    }
}

int32_t TWDXNS::Start(const std::string& address, IProtocolSink* sink, uint32_t) {
    try {
        address_ = address;
        // Counters are reset so that each Start serves a new address.
        delivered_ = 0;
        loaded_ = false;
        if (!LoadData()) return S_FALSE_;
        loaded_ = true;
        sink_ = sink;
        if (sink_) {
            // The whole body is already in memory, so progress and maximum are both the full size.
            sink_->ReportData(kReportAllData, size_, size_);
            sink_->ReportResult(S_OK_, 0, std::string());
        }
        return S_OK_;
    } catch (const std::exception& e) {
        DebugLog("TWDXNS.Start", e.what());
        return S_FALSE_;
    }
}

int32_t TWDXNS::Terminate() {
    if (loaded_) {
        sink_ = nullptr;
        data_.reset();
    }
    return S_OK_;
}

std::string TWDXNS::TakeData() {
    std::string rest;
    if (!data_) return rest;
    rest = std::move(data_->Data());
    // Bytes already handed out by Read are dropped: from a 100-byte body with 30 read, 70 are
    // returned.
    rest.erase(0,
               static_cast<size_t>(std::min<int64_t>(data_->Position(), static_cast<int64_t>(rest.size()))));
    data_.reset();
    // Any Read after this reports S_FALSE_.
    delivered_ = static_cast<int32_t>(size_);
    return rest;
}

int32_t TWDXNS::Read(void* buffer, uint32_t count, uint32_t& countRead) {
    countRead = data_ ? static_cast<uint32_t>(data_->Read(buffer, count)) : 0;
    delivered_ += static_cast<int32_t>(countRead);
    // With size 10, reading 4 and then 6 bytes gives E_PENDING_ and then S_FALSE_. An empty body
    // gives S_FALSE_ at once.
    return static_cast<uint32_t>(delivered_) >= size_ ? S_FALSE_ : E_PENDING_;
}

} // namespace wdx
