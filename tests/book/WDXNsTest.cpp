/*
 * Tests for TDynPtl and TWDXNS. TDynPtl registers its protocol name with an IProtocolRegistry and
 * answers acceptance and content through assignable callbacks. TWDXNS asks TDynPtl for the whole
 * body at Start, reports to an IProtocolSink, and then hands the body out through Read or
 * TakeData. The recording fakes turn every registry or sink call into one string, so a whole call
 * sequence can be compared as a single vector. The tests cover activation order, the error page
 * used when callbacks are missing, chunked reads and their return codes, the refusal and failure
 * paths, and AppendTaking moving a buffer instead of copying it.
 */
#include "book/WDXNs.h"

#include <gtest/gtest.h>
#include <vector>

using namespace wdx;

namespace {

// Stores "+" or "-" followed by the protocol name for each call, so a test can check both the
// number and the order of registrations.
struct RecordingRegistry : IProtocolRegistry {
    std::vector<std::string> calls;
    void RegisterNameSpace(const std::string& p) override { calls.push_back("+" + p); }
    void UnregisterNameSpace(const std::string& p) override { calls.push_back("-" + p); }
};

// Each report becomes one line, "data flags progress/max" or "result code error text", so the full
// report sequence is checked with one comparison.
struct RecordingSink : IProtocolSink {
    std::vector<std::string> calls;
    void ReportData(uint32_t flags, uint32_t progress, uint32_t max) override {
        calls.push_back("data " + std::to_string(flags) + " " + std::to_string(progress) + "/" +
                        std::to_string(max));
    }
    void ReportResult(int32_t result, uint32_t error, const std::string& text) override {
        calls.push_back("result " + std::to_string(result) + " " + std::to_string(error) + " " + text);
    }
};

// Accepts every address and writes the body. The body is captured by value, so the lambda stays
// valid after Serve returns. Calling Serve again on the same TDynPtl replaces both callbacks.
void Serve(TDynPtl& p, const std::string& body) {
    p.OnAccept = [](const std::string&, bool& ok) { ok = true; };
    p.OnGetContent = [body](const std::string&, TStream& out) {
        out.Write(body.data(), static_cast<int64_t>(body.size()));
    };
}

} // namespace

TEST(TDynPtl, ProtocolActivationAndDestruction) {
    RecordingRegistry reg;
    {
        TDynPtl p;
        p.SetRegistry(&reg);
        EXPECT_EQ(p.Protocol(), "local");
        p.SetProtocol("wdx");
        p.SetActive(true);
        // The second SetActive(true) must not reach the registry again.
        p.SetActive(true);      // registers once
        p.SetProtocol("other"); // ignored while active
        EXPECT_EQ(p.Protocol(), "wdx");
        EXPECT_EQ(reg.calls, (std::vector<std::string>{"+wdx"}));
    }
    EXPECT_EQ(reg.calls, (std::vector<std::string>{"+wdx", "-wdx"})); // destroying an active one unregisters
}

TEST(TDynPtl, AcceptAndContentCallbacks) {
    TDynPtl p;
    // With no OnAccept, CanHandle is false. With no OnGetContent, GetContent still returns a
    // stream: an HTML error page that names the address.
    EXPECT_FALSE(p.CanHandle("wdx://reader/a.htm")); // no acceptance callback
    EXPECT_EQ(p.GetContent("wdx://reader/a.htm")->Data(),
              "<html><body><h3>Load wdx://reader/a.htm Error.</h3></body></html>");
    p.OnAccept = [](const std::string& a, bool& ok) { ok = a.find("yes") != std::string::npos; };
    EXPECT_TRUE(p.CanHandle("yes"));
    EXPECT_FALSE(p.CanHandle("no"));
}

TEST(TWDXNS, TenBytesReadFourByFour) {
    TDynPtl p;
    Serve(p, "0123456789");
    RecordingSink sink;
    TWDXNS ns(p);
    ASSERT_EQ(ns.Start("wdx://reader/x", &sink), S_OK_);
    // Start reports everything before any Read: one data report with progress equal to max (10 of
    // 10), then result 0 with empty text.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"data 13 10/10", "result 0 0 "}));
    char buf[4];
    uint32_t got = 0;
    std::string all;
    // The 10 bytes come out as 4, 4 and 2. E_PENDING_ is returned while bytes remain after a read,
    // and S_FALSE_ on the read that reaches the end.
    EXPECT_EQ(ns.Read(buf, 4, got), E_PENDING_);
    all.append(buf, got);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(ns.Read(buf, 4, got), E_PENDING_);
    all.append(buf, got);
    EXPECT_EQ(ns.Read(buf, 4, got), S_FALSE_);
    all.append(buf, got);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(all, "0123456789");
    EXPECT_EQ(ns.Read(buf, 4, got), S_FALSE_); // after the end: nothing, done
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(ns.Terminate(), S_OK_);
}

TEST(TWDXNS, EmptyBodyRefusalAndUnsupportedSlots) {
    TDynPtl p;
    Serve(p, "");
    RecordingSink sink;
    TWDXNS ns(p);
    ASSERT_EQ(ns.Start("wdx://reader/empty", &sink), S_OK_);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"data 13 0/0", "result 0 0 "}));
    char buf[4];
    // The count starts at 7 to show that Read sets it to 0 even when it delivers nothing.
    uint32_t got = 7;
    EXPECT_EQ(ns.Read(buf, 4, got), S_FALSE_);
    EXPECT_EQ(got, 0u);

    // Clearing OnAccept on the same TDynPtl makes a new TWDXNS refuse: Start returns S_FALSE_ and
    // the sink is never called.
    p.OnAccept = nullptr;
    RecordingSink refused;
    TWDXNS no(p);
    EXPECT_EQ(no.Start("wdx://reader/x", &refused), S_FALSE_);
    EXPECT_TRUE(refused.calls.empty());
    // Abort and Seek are unsupported, while Continue succeeds without doing anything visible.
    EXPECT_EQ(no.Abort(), E_NOTIMPL_);
    EXPECT_EQ(no.Seek(), E_NOTIMPL_);
    EXPECT_EQ(no.Continue(), S_OK_);

    TDynPtl throwing;
    throwing.OnAccept = [](const std::string&, bool& ok) { ok = true; };
    throwing.OnGetContent = [](const std::string&, TStream&) { throw std::runtime_error("boom"); };
    TWDXNS t(throwing);
    EXPECT_EQ(t.Start("wdx://reader/x", &sink), S_FALSE_); // logged and swallowed: no body
}

TEST(TWDXNS, TakeDataHandsOverWhatIsLeftWithoutACopy) {
    TDynPtl p;
    const std::string big(1 << 20, 'b');
    const char* inflatedAt = nullptr;
    p.OnAccept = [](const std::string&, bool& ok) { ok = true; };
    p.OnGetContent = [&](const std::string&, TStream& out) {
        // As the content server does: the record is produced in its own stream, then taken over.
        TMemoryStream record{std::string(big)};
        // The address of the record's buffer is kept so a later pointer comparison can prove that
        // TakeData returns this very buffer.
        inflatedAt = record.Data().data();
        AppendTaking(out, record);
    };
    TWDXNS ns(p);
    // A null sink is accepted; nothing here depends on reports.
    ASSERT_EQ(ns.Start("wdx://reader/x", nullptr), S_OK_);
    std::string body = ns.TakeData();
    EXPECT_EQ(body, big);
    EXPECT_EQ(static_cast<const void*>(body.data()), static_cast<const void*>(inflatedAt));
    uint32_t got = 7;
    char buf[4];
    EXPECT_EQ(ns.Read(buf, 4, got), S_FALSE_); // everything counts as delivered
    EXPECT_EQ(got, 0u);

    Serve(p, "0123456789");
    TWDXNS partly(p);
    ASSERT_EQ(partly.Start("wdx://reader/x", nullptr), S_OK_);
    // After one 4-byte read, TakeData returns only the 6 bytes not yet read.
    ASSERT_EQ(partly.Read(buf, 4, got), E_PENDING_);
    EXPECT_EQ(partly.TakeData(), "456789");
}

// With the stream at its end, AppendTaking appends and moves the position to the new end (6 + 4 =
// 10). With the position set to 2, the 1-byte record overwrites one byte and the length stays the
// same.
TEST(AppendTaking, ShortTextInFrontAndStreamsNotAtTheirEnd) {
    TMemoryStream out;
    out.Write("<HTML>", 6);
    TMemoryStream record{std::string("page")};
    AppendTaking(out, record);
    EXPECT_EQ(out.Data(), "<HTML>page");
    EXPECT_EQ(out.Position(), 10);
    TMemoryStream more{std::string("!")};
    out.SetPosition(2); // written in the middle: copied over what follows, as Write does
    AppendTaking(out, more);
    EXPECT_EQ(out.Data(), "<H!ML>page");
}
