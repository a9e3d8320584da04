#pragma once
// SIGTERM, SIGINT and SIGHUP (a desktop logout ends the session with SIGHUP or SIGTERM) are noted
// for the main thread, which gives the routing table back and ends the program when it next
// looks. The handler only stores the signal number.
namespace tarvo {

class TerminationSignals {
 public:
  // Installs the handlers. Libraries that install handlers of their own (the web engine does)
  // replace ours, so a front end calls this again whenever it looks.
  static void Install();
  // The last termination signal received, or 0.
  static int Received();
  // Forgets a received signal (tests).
  static void Clear();
};

}  // namespace tarvo
