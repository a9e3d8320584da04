/*
 * Starts a private Xvfb server and drives it through xcb. Start forks Xvfb with -displayfd and
 * reads the display number Xvfb writes to a pipe, and the server is ended with SIGTERM when the
 * object goes. FakeKeyboard connects to a display, synthesizes key taps through the XTEST
 * extension, reads the modifier state and grabs keys on the root window. Its Connection holds the
 * xcb handle that these calls share.
 */
#include "support/x_display.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace tarvo::testing {

namespace {

constexpr int kStartTimeoutMs = 15000;

bool XvfbInstalled() {
  const char* path = std::getenv("PATH");
  // Each PATH folder is checked for an executable Xvfb; without PATH, /usr/bin and /bin are
  // searched.
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && access((std::filesystem::path(folder) / "Xvfb").c_str(), X_OK) == 0)
      return true;
  return false;
}

}  // namespace

std::unique_ptr<XvfbServer> XvfbServer::Start(std::string* why) {
  if (!XvfbInstalled()) {
    *why = "Xvfb is not installed";
    return nullptr;
  }
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    *why = "no pipe";
    return nullptr;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    // The child's write end stays open across exec so Xvfb can write its display number to it.
    const std::string fd = std::to_string(pipe_fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
           "800x600x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its write end so that, if Xvfb exits, read sees end of file instead of poll
  // waiting out the timeout.
  close(pipe_fds[1]);
  if (pid < 0) {
    close(pipe_fds[0]);
    *why = "cannot start Xvfb";
    return nullptr;
  }
  // Xvfb writes the display number it took once it accepts connections.
  std::string number;
  pollfd wait_for{pipe_fds[0], POLLIN, 0};
  // Each wait for a byte may last up to 15 s. The number ends at a newline, end of file or
  // timeout; e.g. "99\n" gives display ":99".
  while (poll(&wait_for, 1, kStartTimeoutMs) > 0) {
    char c;
    if (read(pipe_fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(pipe_fds[0]);
  // No digits means Xvfb never reported a display, so it is killed and reaped.
  if (number.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    *why = "Xvfb did not start";
    return nullptr;
  }
  return std::unique_ptr<XvfbServer>(new XvfbServer(pid, ":" + number));
}

XvfbServer::~XvfbServer() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

struct FakeKeyboard::Connection {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  bool xtest = false;

  xcb_keycode_t Keycode(uint32_t keysym) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    // Only the first keycode bound to the keysym is used; 0 when none is bound.
    xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
  }
  // Waits until the server has handled every request sent so far.
  void Sync() {
    // The server answers requests in order, so waiting for the GetInputFocus reply means every
    // earlier request has been handled.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
};

FakeKeyboard::FakeKeyboard(const std::string& display) : x_(std::make_unique<Connection>()) {
  x_->connection = xcb_connect(display.c_str(), nullptr);
  // After a failed connection, root and xtest keep their defaults and Ready reports false.
  if (xcb_connection_has_error(x_->connection)) return;
  x_->root = xcb_setup_roots_iterator(xcb_get_setup(x_->connection)).data->root;
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(x_->connection, &xcb_test_id);
  x_->xtest = xtest && xtest->present;
}

FakeKeyboard::~FakeKeyboard() {
  xcb_disconnect(x_->connection);
}

bool FakeKeyboard::Ready() const {
  return !xcb_connection_has_error(x_->connection) && x_->xtest;
}

void FakeKeyboard::Tap(uint32_t keysym) {
  const xcb_keycode_t code = x_->Keycode(keysym);
  // A press, then a release, with no delay between; the Sync afterwards makes the tap take effect
  // before Tap returns.
  xcb_test_fake_input(x_->connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(x_->connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  x_->Sync();
}

uint16_t FakeKeyboard::ModifierState() {
  xcb_query_pointer_reply_t* reply =
      xcb_query_pointer_reply(x_->connection, xcb_query_pointer(x_->connection, x_->root), nullptr);
  // 0 when the query gets no reply.
  const uint16_t mask = reply ? reply->mask : 0;
  std::free(reply);
  return mask;
}

bool FakeKeyboard::GrabKey(uint32_t keysym) {
  // The checked request is waited on at once, so a key another client already holds comes back as
  // an error and false. The grab uses owner_events 1 and modifier mask 0.
  xcb_generic_error_t* error = xcb_request_check(
      x_->connection, xcb_grab_key_checked(x_->connection, 1, x_->root, 0, x_->Keycode(keysym),
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  std::free(error);
  return error == nullptr;
}

}  // namespace tarvo::testing
