#pragma once
// The browser engine's remote debugging lets any local process read and drive every page, protected
// book pages included. The reader never opens it: these helpers take every request for it out of the
// program's arguments and out of the engine's flags before the engine starts.
#include <string>
#include <vector>

namespace wdx {

// True for a switch that opens or configures the engine's debugging access ("--remote-debugging-port=…",
// "--remote-debugging-pipe", "--auto-open-devtools-for-tabs", …).
bool IsRemoteDebuggingSwitch(const std::string& argument);

// `arguments` without those switches (a switch's value given as the next argument goes with it).
std::vector<std::string> WithoutRemoteDebugging(const std::vector<std::string>& arguments);

// A flags string (words separated by white space, as the engine's flags variable holds them) without
// those switches.
std::string FlagsWithoutRemoteDebugging(const std::string& flags);

// The engine's flags string with the switches the reader always wants added: no WebRTC traffic over UDP
// (STUN, host candidates), which would leave around the request policy to any host and port.
std::string FlagsWithSafetySwitches(const std::string& flags);

// Adds those switches to the engine's flags variable. Call before the application object is created.
void AddEngineSafetySwitches();

// Clears the environment's requests (the engine's debugging variable, its flags) and removes the switches
// from argv in place, updating argc. Call before the application object is created.
void DisableRemoteDebugging(int& argc, char** argv);

} // namespace wdx
