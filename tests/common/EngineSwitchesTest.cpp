// Requests for the engine's remote debugging are taken out of the arguments, the flags and the
// environment before the engine starts.
#include "common/EngineSwitches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace wdx;

// A switch given as its own word takes the following value word with it
// ("--remote-debugging-port", "9222" both go), while "--remote-debugging-pipe" removes only
// itself. Words that are not these switches, even ones that follow "--webEngineArgs", stay in
// their order.
TEST(EngineSwitches, RemovesEveryDebuggingSwitchAndItsValue) {
    struct Case {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"book.wdx"}, {"book.wdx"}},
        {{"--remote-debugging-port=9222", "book.wdx"}, {"book.wdx"}},
        {{"book.wdx", "--remote-debugging-port", "9222"}, {"book.wdx"}},
        {{"-remote-debugging-port=1", "--remote-debugging-address=0.0.0.0", "x"}, {"x"}},
        {{"--remote-debugging-pipe", "book.wdx"}, {"book.wdx"}}, // takes no value
        {{"--webEngineArgs", "--remote-allow-origins=*", "--auto-open-devtools-for-tabs"},
         {"--webEngineArgs"}},
        {{"--disable-gpu", "--no-sandbox"}, {"--disable-gpu", "--no-sandbox"}},
        // A book whose name merely mentions the switch is no switch.
        {{"remote-debugging-port.wdx"}, {"remote-debugging-port.wdx"}},
    };
    // The first input word labels a failing case in the output.
    for (const Case& c : cases)
        EXPECT_EQ(WithoutRemoteDebugging(c.in), c.out) << c.in.front();
}

// Words are split on runs of spaces and tabs and joined again with single spaces. In the second
// call the separate value "9222" goes with its switch, so nothing is left.
TEST(EngineSwitches, FlagsKeepTheOtherWords) {
    EXPECT_EQ(FlagsWithoutRemoteDebugging("--disable-gpu  --remote-debugging-port=9222\t--no-sandbox"),
              "--disable-gpu --no-sandbox");
    EXPECT_EQ(FlagsWithoutRemoteDebugging("--remote-debugging-port 9222"), "");
}

// The test works on the real process environment and on an argv built like main's, so
// DisableRemoteDebugging is checked on all three sources at once.
TEST(EngineSwitches, DisableClearsEnvironmentAndArgv) {
    setenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:9222", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --remote-debugging-port=9333", 1);
    std::string a0 = "WDXReader3", a1 = "--remote-debugging-port", a2 = "9444", a3 = "/books/a.wdx";
    // The entries point into the std::strings above, which outlive the call, and the array ends in
    // nullptr as main's does. After the call the kept words are moved down and argv[argc] must be
    // null again.
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    int argc = 4;
    DisableRemoteDebugging(argc, argv);
    EXPECT_EQ(std::getenv("QTWEBENGINE_REMOTE_DEBUGGING"), nullptr);
    EXPECT_STREQ(std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--disable-gpu");
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[0], "WDXReader3");
    EXPECT_STREQ(argv[1], "/books/a.wdx");
    EXPECT_EQ(argv[2], nullptr);
    // The code under test already removed QTWEBENGINE_REMOTE_DEBUGGING; unsetting the flags
    // variable keeps later tests from starting with it set.
    unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

// The udp switch is appended once at the very end; input that already ends with it comes back
// unchanged, and an empty input gives the switch alone with no leading space.
TEST(EngineSwitches, SafetySwitchesComeLastOnce) {
    const std::string udp = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
    EXPECT_EQ(FlagsWithSafetySwitches(""), udp);
    EXPECT_EQ(FlagsWithSafetySwitches("--disable-gpu"), "--disable-gpu " + udp);
    EXPECT_EQ(FlagsWithSafetySwitches("--disable-gpu " + udp), "--disable-gpu " + udp);
    // Another value given first is overridden by ours, which the engine reads last.
    EXPECT_EQ(FlagsWithSafetySwitches("--force-webrtc-ip-handling-policy=default"),
              "--force-webrtc-ip-handling-policy=default " + udp);
}
