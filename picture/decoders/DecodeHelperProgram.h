#pragma once
// The decoder helper program (tallowmere-decode): it decodes every photo apart from the processes
// that ask for it, so that a decoder that crashes, hangs or runs wild, or a picture bomb, ends or
// swells only the helper, which has a memory limit. Its parent starts it with a connected socket
// as standard input, sends the open photo file with each request and ends it after a time limit.

namespace tallowmere {

// Sets the process up (limits, silence, decoder libraries) and answers requests on standard input
// until the parent closes it. Returns the program's exit status.
int RunDecodeHelper();

}  // namespace tallowmere
