/*
 * Carries out each tarvo-cli command over the client's controllers, driving the main window, the
 * speed tests, the connect engine and the settings window as the desktop client's windows would.
 * RunCli parses the options, builds the CliClient and passes it to RunCliCommand, which picks the
 * command's runner; a CliExit raised anywhere on the way becomes the exit code. The login, lines,
 * ping and connect commands first log in and start the main window, then select an area or line in
 * its state. Settings and restore only choose a language. Long waits run the event loop through
 * the scheduler's RunUntil, which re-checks a stop condition every kLoopPollMs.
 */
#include "cli/cli_commands.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/main_window_controller.h"
#include "cli/cli_line_chooser.h"
#include "cli/cli_link_presenter.h"
#include "cli/line_table_text.h"
#include "lines/game_selection.h"
#include "lines/line_selection.h"
#include "lines/stored_selection.h"
#include "net/settings_controller.h"
#include "platform/helper_client/helper_connection.h"
#include "platform/linux/termination_signals.h"
#include "protocol/texts.h"
#include "util/program_path.h"
#include "util/terminal.h"

namespace tarvo {

namespace {

using C = MainControl;

// The polling period each RunUntil call below is given for re-checking its stop condition.
constexpr int kLoopPollMs = 50;
// The terminal sequence that clears the screen and puts the cursor top left (the live table).
constexpr const char* kClearScreen = "\x1b[H\x1b[2J";

// --- Shared steps ---

// Selects `area` in the area list (the main window's choice of an area); raises CliExit 2 with
// the areas there are when it is not one of them.
void SelectArea(CliClient& client, const std::string& area) {
  MainWindowController& main = client.core().main();
  // An empty name (no --area) keeps the area the start-up selected and skips the check.
  if (area.empty()) return;
  const std::vector<std::string>& areas = main.state().Items(C::areaList);
  // The match is exact and case-sensitive. With duplicate names the first equal item is taken.
  auto found = std::find(areas.begin(), areas.end(), area);
  if (found == areas.end()) {
    client.console().err << "tarvo-cli: no area \"" << TerminalText(area) << "\"; the areas are:";
    for (const std::string& a : areas) client.console().err << " \"" << TerminalText(a) << "\"";
    client.console().err << std::endl;
    throw CliExit{kCliExitBadUsage};
  }
  // The iterator distance is the list position the controller takes; e.g. the third area in the
  // list gives 2.
  main.SelectArea(static_cast<int>(found - areas.begin()));
}

// Selects `line` in the line list and focuses its row in the table; raises CliExit 2 when the
// area has no such line.
void SelectLine(CliClient& client, const std::string& line) {
  MainWindowController& main = client.core().main();
  // An unmatched name is detected afterwards: the line list's item index is below zero when
  // nothing was selected.
  main.selection().SelectLine(line, /*ignoreCase=*/false);
  if (main.state().ItemIndex(C::lineList) < 0) {
    client.console().err << "tarvo-cli: no line \"" << TerminalText(line) << "\" in area \""
                         << TerminalText(main.state().Text(C::areaList)) << "\"" << std::endl;
    throw CliExit{kCliExitBadUsage};
  }
  LineTable& table = main.table();
  // Each row whose name matches is passed to FocusTableRow in table order, so with duplicate names
  // the last match is the final call.
  for (std::size_t row = 0; row < table.RowCount(); ++row)
    if (table.Row(row)->name == line) main.FocusTableRow(row);
}

void LogInAndStart(CliClient& client) {
  // LogIn raises CliExit when the login fails, so the main window's start-up runs only after a
  // successful login.
  client.LogIn();
  client.StartMainWindow();
}

// --- login ---

int RunLogin(CliClient& client) {
  LogInAndStart(client);
  const WindowState<MainControl>& state = client.core().main().state();
  std::ostream& out = client.console().out;
  // Three status captions, one per line, then a blank line before the areas.
  for (C label : {C::accountUserLabel, C::linkStatusLabel, C::linkAddressLabel})
    out << TerminalText(state.Caption(label)) << "\n";
  out << "\n";
  const IniDocument& lines = client.session().catalogue.lineList;
  // One line per area: its name, a tab, and the number of entries in the catalogue section of that
  // name, or 0 when the catalogue has no such section. For example, an area with 12 entries prints
  // its name, a tab and 12.
  for (const std::string& area : state.Items(C::areaList)) {
    const IniSection* section = lines.FindSection(area);
    out << TerminalText(area) << "\t" << (section ? section->entries.size() : 0) << "\n";
  }
  out.flush();
  return kCliExitOk;
}

// --- lines ---

int RunLines(CliClient& client) {
  LogInAndStart(client);
  MainWindowController& main = client.core().main();
  SelectArea(client, client.options().area);
  // The search runs only when --search was given. The text is put into the box before SearchLines
  // applies it, and the table is printed once afterwards.
  if (!client.options().search.empty()) {
    main.EditLineSearch(client.options().search);
    main.SearchLines();
  }
  client.console().out << LineTableText(main.table(), main.state()) << std::flush;
  return kCliExitOk;
}

// --- ping ---

int RunSinglePing(CliClient& client) {
  MainWindowController& main = client.core().main();
  SelectLine(client, client.options().line);
  SpeedTestDialogController& dialog = client.core().latency().dialog();
  // Counts the reply items already written, so each change of the list prints only the new tail.
  std::size_t printed = 0;
  auto printNew = [&] {
    const std::vector<std::string>& replies = dialog.state().Items(SpeedTestControl::replyList);
    if (replies.size() < printed) printed = 0;  // the list was cleared for a new series
    // With 3 items already printed and 5 now in the list, items 3 and 4 are written and printed
    // ends at 5.
    for (; printed < replies.size(); ++printed)
      client.console().out << TerminalText(replies[printed]) << std::endl;
  };
  // The listener is set before the test starts, so the first reply is caught. It captures locals
  // by reference, which is why it is cleared before the function returns.
  dialog.state().Listen([&](SpeedTestControl control) {
    if (control == SpeedTestControl::replyList) printNew();
  });
  main.TestChosenLine();
  SingleSpeedTest& single = client.core().latency().single();
  // Replies arrive through the listener while the loop runs until the single test stops.
  client.scheduler().RunUntil([&] { return !single.Running(); }, kLoopPollMs);
  dialog.state().Listen({});
  const std::string& loss = dialog.state().Caption(SpeedTestControl::lossLabel);
  // The loss caption is printed only when the reply list holds at least one line at the end.
  if (!dialog.state().Items(SpeedTestControl::replyList).empty())
    client.console().out << TerminalText(loss) << std::endl;
  return kCliExitOk;
}

int RunBatchPing(CliClient& client) {
  MainWindowController& main = client.core().main();
  LineTable& table = main.table();
  BatchSpeedTest& batch = client.core().latency().batch();
  // On a terminal the table is redrawn in place after every re-sort. Piped or redirected output
  // gets only the final table.
  const bool live = StandardOutputIsTerminal();
  std::ostream& out = client.console().out;
  if (live) {
    // Only Reordered changes redraw; every other kind of change is ignored.
    table.Listen([&](LineTable::Change change, std::size_t) {
      if (change == LineTable::Change::Reordered)
        out << kClearScreen << LineTableText(table, main.state()) << std::flush;
    });
  }
  // Every pass pings each row once: the passes are done when every row has had that many pings
  // answered, the slowest row included (fast rows meanwhile go on to later passes).
  const std::vector<std::shared_ptr<LineRecord>> rows = table.Rows();
  std::vector<uint64_t> answeredBefore;
  // Each row's answer count before this run, by position in rows, so the passes are counted from
  // zero for this run.
  for (const std::shared_ptr<LineRecord>& row : rows) answeredBefore.push_back(table.Answers(*row));
  const auto passes = static_cast<uint64_t>(client.options().passes);
  auto everyRowDone = [&] {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!table.IndexOf(rows[i].get())) continue;  // a row the table no longer holds
      // With passes 3, a row that had 10 answers before is done at 13. Rows removed from the table
      // are skipped by the check above.
      if (table.Answers(*rows[i]) - answeredBefore[i] < passes) return false;
    }
    return true;
  };
  // The first toggle starts the batch test. If it is not running afterwards, nothing is waited for
  // and the table is printed as it stands.
  main.ToggleBatchTest();
  if (batch.Running()) {
    client.scheduler().RunUntil(everyRowDone, kLoopPollMs);
    main.ToggleBatchTest();  // pause: the idle caption and one re-sort
    // After the pause, the loop waits until no ping is busy or queued, so answers still in flight
    // land before the final Resort.
    client.scheduler().RunUntil(
        [&] {
          WorkerPool::Counts counts = batch.PoolCounts();
          return counts.busy == 0 && counts.queued == 0;
        },
        kLoopPollMs);
    table.Resort();
  }
  // The redraw listener captures locals by reference and is cleared before they go out of scope.
  table.Listen({});
  if (live) out << kClearScreen;
  out << LineTableText(table, main.state()) << std::flush;
  return kCliExitOk;
}

int RunPing(CliClient& client) {
  LogInAndStart(client);
  SelectArea(client, client.options().area);
  // Without --line the whole area is pinged in batch; with a line, only that one is tested.
  return client.options().line.empty() ? RunBatchPing(client) : RunSinglePing(client);
}

// --- connect ---

// The preferences of this run, as the settings window would have stored them.
void ApplyRunPreferences(CliClient& client) {
  const CliOptions& o = client.options();
  Session& session = client.session();
  auto refuse = [&](const std::string& why) {
    client.console().err << "tarvo-cli: " << why << std::endl;
    throw CliExit{kCliExitBadUsage};
  };
  // The two watches exclude each other, and naming both is refused before any preference is
  // stored.
  if (o.ipChangeSeconds && o.redialSeconds)
    refuse("--ip-change and --redial cannot be used together");
  if (o.ipChangeSeconds) {
    // refuse throws CliExit 2 after printing, so a value below the minimum never reaches the
    // assignments that follow.
    if (*o.ipChangeSeconds < kMinAutoIpChangeSeconds)
      refuse("--ip-change needs at least " + std::to_string(kMinAutoIpChangeSeconds) + " seconds");
    session.preferences.autoIpChangeOn = true;
    session.preferences.autoIpChangeSeconds = *o.ipChangeSeconds;
    // Turning auto IP change on switches redial off, so this run never stores both watches as on.
    session.preferences.autoRedialOn = false;
  }
  if (o.redialSeconds) {
    if (*o.redialSeconds < kMinAutoRedialSeconds)
      refuse("--redial needs at least " + std::to_string(kMinAutoRedialSeconds) + " seconds");
    session.preferences.autoRedialOn = true;
    session.preferences.autoRedialSeconds = *o.redialSeconds;
    session.preferences.autoIpChangeOn = false;
  }
}

void ChooseModeAndRoutes(CliClient& client) {
  const CliOptions& o = client.options();
  MainWindowController& main = client.core().main();
  // Mode 1 and mode 2 pick the two modes; 0 keeps the one the start-up chose.
  if (o.mode == 1) main.ChoosePptp();
  if (o.mode == 2) main.ChooseL2tp();
  // --all-traffic selects the all-apps tab. A named route set then switches to the game tab, so
  // when both are given the route set wins.
  if (o.allTraffic) main.SwitchGameTab(kTotalAppTab);
  if (!o.game.empty()) {
    const std::vector<std::string>& sets = main.state().Items(C::routeSetList);
    const int index = RouteSetIndex(sets, o.game);
    // A negative index means no route set matched. The error lists the offered sets and ends the
    // run with code 2.
    if (index < 0) {
      client.console().err << "tarvo-cli: no route set \"" << TerminalText(o.game)
                           << "\"; the route sets are:";
      for (const std::string& s : sets) client.console().err << " \"" << TerminalText(s) << "\"";
      client.console().err << std::endl;
      throw CliExit{kCliExitBadUsage};
    }
    // The set is chosen in the window state first, then the game tab is switched to.
    main.state().SetItemIndex(C::routeSetList, index);
    main.SwitchGameTab(kGameSpeedTab);
  }
}

// What the run starts with where the command line names nothing, as the client's start-up
// left it: the mode one, the route sets offered and the route choice restored.
CliChoiceStart ChoiceStart(CliClient& client) {
  // Read after the start-up, so the fields hold the choices it restored. The route set names are
  // copied into the result.
  const WindowState<MainControl>& start = client.core().main().state();
  CliChoiceStart choice;
  choice.protocol = start.Checked(C::l2tpModeRadio) ? TunnelProtocol::L2tp : TunnelProtocol::Pptp;
  choice.routeSets = start.Items(C::routeSetList);
  choice.routeSetIndex = start.ItemIndex(C::routeSetList);
  choice.tab = start.ItemIndex(C::gameTabs);
  return choice;
}

// The line the options name, chosen from the catalogue; raises CliExit 2 (after saying why)
// for an area, line or route set it does not have.
std::unique_ptr<CliLineChooser> ChooseNamedLine(CliClient& client) {
  const CliOptions& o = client.options();
  Session& session = client.session();
  const ScrambleScheme& scramble = client.context().deployment.scramble;
  // Builds an area's rows with the session's language and the deployment's scramble scheme. Each
  // malformed entry the row builder reports is shown as an error message through the main view.
  AreaRows rowsOf = [&](const std::string& area) {
    return AreaLineRows(session.catalogue.lineList, area, session.language, scramble,
                        [&](const MalformedLineEntry& error) {
                          client.mainView().ShowMessage(
                              MessageIcon::Error, MalformedEntryMessage(error, session.language));
                        });
  };
  // The chooser calls rowsOf only inside its constructor, so the by-reference captures above never
  // outlive this function.
  try {
    return std::make_unique<CliLineChooser>(
        session.catalogue.lineList, rowsOf,
        CliLineRequest{o.area, o.line, o.mode, o.allTraffic, o.game}, ChoiceStart(client));
  } catch (const CliChoiceError& refusal) {
    // The chooser's refusal text is printed unchanged and turned into a bad-usage exit.
    client.console().err << "tarvo-cli: " << refusal.message << std::endl;
    throw CliExit{kCliExitBadUsage};
  }
}

// The selection values the close stores: the window's, with the choice of this run's connect.
Shutdown::SelectionValues SelectionOfRun(CliClient& client, const CliLineChooser& chosen) {
  using namespace stored_selection;
  // Starts from the window's values and overwrites only the four entries that describe the line
  // choice; every other value keeps the window's text.
  Shutdown::SelectionValues values = client.core().main().SelectionValues();
  for (auto& [name, text] : values) {
    // For example, a chooser in the second area dialling its first line gives "1" for the area
    // index and "0" for the line index. A line name that is not found gives "-1".
    if (name == kAreaIndex) text = std::to_string(chosen.AreaIndex());
    if (name == kLineIndex) text = std::to_string(chosen.LineIndex());
    if (name == kActiveTab) text = std::to_string(chosen.Tab());
    if (name == kRouteType) text = std::to_string(chosen.RouteSetPosition());
  }
  return values;
}

int RunConnect(CliClient& client) {
  // Until the dial, an interrupt ends the program at once: nothing on the machine has changed.
  LogInAndStart(client);
  const bool fastest = client.options().fastest;
  // A named line is chosen here, from the catalogue, and this run is the engine's chooser; the
  // fastest line is the main window's choice (its line table's pings).
  std::unique_ptr<CliLineChooser> chosen;
  // --fastest leaves the choice to the main window's state. Otherwise the named line is resolved
  // from the catalogue before anything is dialled, so a bad name ends the run with nothing done.
  if (fastest) {
    SelectArea(client, client.options().area);
    ChooseModeAndRoutes(client);
  } else {
    chosen = ChooseNamedLine(client);
  }
  // Applied after the choice, so a bad line name is reported before a bad interval.
  ApplyRunPreferences(client);
  ClientCore& core = client.core();
  // Declared after chosen, so it is destroyed first. On every way out, including a CliExit, it
  // detaches the chooser and the selection source before they stop existing.
  struct GiveBackChoice {
    ClientCore& core;
    ~GiveBackChoice() {
      core.UseLineChooser(nullptr);
      core.shutdown().UseSelectionValues({});
    }
  } giveBack{core};
  if (chosen) {
    core.UseLineChooser(chosen.get());
    // The lambda is evaluated when the shutdown asks for the values, so it reports where the
    // chooser stands at that moment, after any IP changes.
    core.shutdown().UseSelectionValues([&] { return SelectionOfRun(client, *chosen); });
  }
  // The link's status and counters are printed as the engine reports them.
  CliLinkPresenter link(client.console().out);
  LinkObservers& observers = core.linkObservers();
  observers.Add(link);
  // Removes the presenter from the observers when the function ends, before link itself is
  // destroyed, since it is declared later.
  struct Unlisten {
    LinkObservers& observers;
    CliLinkPresenter& link;
    ~Unlisten() { observers.Remove(link); }
  } unlisten{observers, link};

  Session& session = client.session();
  // Read once, after ApplyRunPreferences. With redial on, the failure test below never holds and
  // only a signal ends the wait.
  const bool redials = session.preferences.autoRedialOn;
  TerminationSignals::Install();
  if (fastest) {
    // The pass runs on the loop; an interrupt meanwhile ends the run with nothing changed.
    FastestLineConnect& choice = core.latency().fastest();
    core.main().ConnectFastestLine();
    client.scheduler().RunUntil(
        [&] { return TerminationSignals::Received() != 0 || !choice.Pinging(); }, kLoopPollMs);
    // A signal during the pass returns 0 without RestoreSequence. A pass whose outcome is not
    // Picked returns kCliExitFailed.
    if (TerminationSignals::Received() != 0) return kCliExitOk;
    if (choice.LastChoice().outcome != FastestLineOutcome::Picked) return kCliExitFailed;
  } else {
    core.engine().Connect();
  }
  // The connect sequence has ended without a link when the engine is idle again; with the
  // redial watch on, the watch dials again and the run goes on.
  auto failed = [&] { return !redials && !session.link.connected && link.Idle(); };
  TerminationSignals::Install();  // again, after anything the dial started that set its own
  client.scheduler().RunUntil([&] { return TerminationSignals::Received() != 0 || failed(); },
                              kLoopPollMs);
  const bool signalled = TerminationSignals::Received() != 0;
  // The restore runs on both ways out of the wait. The exit code is 0 after a signal and
  // kCliExitFailed after a connect that ended without a link.
  core.shutdown().RestoreSequence();
  return signalled ? kCliExitOk : kCliExitFailed;
}

// --- settings ---

enum class SettingKind { OnOff, Text, Choice };

// Maps a command-line preference name to the settings window's control and to the way its value is
// read and written.
struct SettingName {
  const char* name;
  SettingsControl control;
  SettingKind kind;
};

// The names settings set accepts and settings show prints, in this printing order.
constexpr std::array<SettingName, 10> kSettingNames{{
    {"hotkey", SettingsControl::hotkeyCheck, SettingKind::OnOff},
    {"hotkey-key", SettingsControl::hotkeyChoice, SettingKind::Choice},
    {"hotkey-clear-browser", SettingsControl::hotkeyClearBrowserCheck, SettingKind::OnOff},
    {"auto-ip-change", SettingsControl::autoIpChangeCheck, SettingKind::OnOff},
    {"auto-ip-change-seconds", SettingsControl::autoIpChangeInterval, SettingKind::Text},
    {"auto-ip-change-clear-browser", SettingsControl::autoIpChangeClearBrowserCheck,
     SettingKind::OnOff},
    {"redial", SettingsControl::redialCheck, SettingKind::OnOff},
    {"redial-seconds", SettingsControl::redialInterval, SettingKind::Text},
    {"network-lock", SettingsControl::networkLockCheck, SettingKind::OnOff},
    {"minimize", SettingsControl::minimizeOnConnectCheck, SettingKind::OnOff},
}};

// The only spellings an OnOff setting accepts; the match is exact.
constexpr const char* kOn = "on";
constexpr const char* kOff = "off";

// The caption that names a setting in the window: its own, or its label's for an edit box.
SettingsControl CaptionOf(SettingsControl control) {
  // Controls without a caption of their own borrow one: the key choice uses the hotkey check's
  // caption, and each interval edit uses its label's.
  switch (control) {
    case SettingsControl::hotkeyChoice:
      return SettingsControl::hotkeyCheck;
    case SettingsControl::autoIpChangeInterval:
      return SettingsControl::autoIpChangeIntervalLabel;
    case SettingsControl::redialInterval:
      return SettingsControl::redialIntervalLabel;
    default:
      return control;
  }
}

std::string ValueOf(const WindowState<SettingsControl>& state, const SettingName& s) {
  // An on/off setting reads as on or off from its check state; text and choice settings read as
  // the control's text.
  return s.kind == SettingKind::OnOff ? (state.Checked(s.control) ? kOn : kOff)
                                      : state.Text(s.control);
}

void ShowSettings(Console& console, SettingsController& settings) {
  const WindowState<SettingsControl>& state = settings.State();
  // One tab-separated line per setting: name, value, then the caption the window shows for it.
  for (const SettingName& s : kSettingNames)
    console.out << s.name << "\t" << TerminalText(ValueOf(state, s)) << "\t"
                << TerminalText(state.Caption(CaptionOf(s.control))) << "\n";
  console.out.flush();
}

// Puts `value` into the window's control; false (after saying why) when the value cannot be
// one the control holds.
bool EnterSetting(Console& console, SettingsController& settings, const SettingName& s,
                  const std::string& value) {
  switch (s.kind) {
    case SettingKind::OnOff:
      // Anything but the exact words on and off is refused, e.g. On or 1.
      if (value != kOn && value != kOff) {
        console.err << "tarvo-cli: " << s.name << " is on or off" << std::endl;
        return false;
      }
      settings.SetChecked(s.control, value == kOn);
      return true;
    case SettingKind::Text:
      // Any text is entered here without a check of its own.
      settings.SetText(s.control, value);
      return true;
    case SettingKind::Choice: {
      // The value must equal an item exactly, and the first equal item's index is selected. A
      // refusal lists the items as they are, without terminal escaping.
      const std::vector<std::string>& items = settings.State().Items(s.control);
      auto found = std::find(items.begin(), items.end(), value);
      if (found == items.end()) {
        console.err << "tarvo-cli: " << s.name << " is one of";
        for (const std::string& item : items) console.err << " " << item;
        console.err << std::endl;
        return false;
      }
      settings.SelectItem(s.control, static_cast<int>(found - items.begin()));
      return true;
    }
  }
  // Reached only for a kind outside the three cases the switch handles.
  return false;
}

int RunSettings(CliClient& client) {
  // No login happens: only the language is chosen, for the window's captions and messages.
  client.ChooseLanguageWithoutLogin();
  const CliOptions& o = client.options();
  const SettingName* chosen = nullptr;
  if (o.command == CliCommand::SettingsSet) {
    // An unknown name lists all ten and returns 2 before the settings window is used.
    for (const SettingName& s : kSettingNames)
      if (o.settingName == s.name) chosen = &s;
    if (!chosen) {
      client.console().err << "tarvo-cli: no preference \"" << TerminalText(o.settingName)
                           << "\"; the preferences are:";
      for (const SettingName& s : kSettingNames) client.console().err << " " << s.name;
      client.console().err << std::endl;
      return kCliExitBadUsage;
    }
  }
  // The callback captures code by reference and sets it when the window is used; the value is
  // returned after OpenSettings.
  int code = kCliExitOk;
  client.core().UseSettingsWindow([&](SettingsController& settings) {
    // The view lives in the callback's frame and is detached before the callback returns.
    ConsoleWindowView view(client.console());
    settings.AttachView(&view);
    settings.OnShow();
    if (!chosen) {
      ShowSettings(client.console(), settings);
    } else if (!EnterSetting(client.console(), settings, *chosen, o.settingValue)) {
      code = kCliExitBadUsage;
    } else {
      // Checks what the change concerns, stores and closes, or warns and stays open.
      settings.ConfirmChange(chosen->control);
      // If the window is still open, the controller warned instead of closing, which gives bad
      // usage. A close with a store error is a failure.
      if (!view.Closed()) {
        code = kCliExitBadUsage;
      } else if (!settings.StoreError().empty()) {
        client.console().err << "tarvo-cli: " << TerminalText(settings.StoreError()) << std::endl;
        code = kCliExitFailed;
      }
    }
    settings.AttachView(nullptr);
  });
  // The callback is registered first; the main window's OpenSettings follows.
  client.core().main().OpenSettings();
  return code;
}

// --- restore ---

int RunRestore(CliClient& client) {
  client.ChooseLanguageWithoutLogin();
  const int lang = client.session().language;
  // Run as a user, the helper keeps the journal and gives the machine back.
  try {
    // The helper is tried first. A report means it restored the machine, and the local journal is
    // left alone. No report falls through to the local restore. A HelperCallError ends the run as
    // failed without a local attempt.
    if (std::optional<std::string> report = client.backends().RestoreThroughHelper()) {
      client.console().out << PickText(lang,
                                       "Restored by tarvo-helper: ", "已由 tarvo-helper 恢复：")
                           << TerminalText(*report) << std::endl;
      return kCliExitOk;
    }
  } catch (const HelperCallError& error) {
    client.console().err << PickText(lang,
                                     "tarvo-helper did not restore: ", "tarvo-helper 未能恢复：")
                         << TerminalText(error.what()) << std::endl;
    return kCliExitFailed;
  }
  // The local restore from the journal. Each count below is printed only when nonzero, and every
  // leftover goes to the error stream.
  MachineRestoreReport report = client.core().RestoreFromJournal();
  const RouteJournal::Restored& restored = report.routes;
  std::ostream& out = client.console().out;
  if (report.Nothing()) out << PickText(lang, "Nothing to restore", "没有需要恢复的路由") << "\n";
  if (restored.processesEnded)
    out << PickText(lang, "Dial-up processes ended: ", "已结束拨号进程：")
        << restored.processesEnded << "\n";
  if (restored.routesRemoved)
    out << PickText(lang, "Routes the client added deleted: ", "已删除本程序添加的路由：")
        << restored.routesRemoved << "\n";
  if (restored.routesPutBack)
    out << PickText(lang, "Routes the client deleted put back: ", "已恢复本程序删除的路由：")
        << restored.routesPutBack << "\n";
  if (report.firewallRemoved)
    out << PickText(lang, "Network lock firewall table removed", "已删除本地锁定的防火墙表")
        << "\n";
  if (report.dns.restored)
    out << PickText(lang, "Name servers put back: ", "已恢复 DNS 设置：") << report.dns.restored
        << "\n";
  out.flush();
  std::ostream& err = client.console().err;
  for (const std::string& line : restored.unreadable)
    err << PickText(lang, "Journal entry refused (left as it is): ", "无效的记录（已保留）：")
        << TerminalText(line) << "\n";
  for (const std::string& pid : restored.processesLeft)
    err << PickText(lang, "Dial-up process still running: ", "拨号进程仍在运行：") << pid << "\n";
  for (const std::string& route : restored.notRemoved)
    err << PickText(lang, "Could not delete: ", "无法删除：") << route << "\n";
  for (const std::string& route : restored.notPutBack)
    err << PickText(lang, "Could not put back: ", "无法恢复：") << route << "\n";
  if (!report.firewallError.empty())
    err << PickText(lang, "Could not remove the firewall table: ", "无法删除防火墙表：")
        << TerminalText(report.firewallError) << "\n";
  for (const std::string& record : report.dns.failed)
    err << PickText(lang, "Could not put back name servers: ", "无法恢复 DNS 设置：")
        << TerminalText(record) << "\n";
  // An incomplete restore returns failure. The endl on that line flushes the error stream on that
  // path.
  if (!report.Complete()) {
    err << PickText(lang, "What could not be restored stays noted for the next restore",
                    "未能恢复的内容已保留记录，下次恢复时再试")
        << std::endl;
    return kCliExitFailed;
  }
  err.flush();
  return kCliExitOk;
}

}  // namespace

int RunCliCommand(CliClient& client) {
  // SettingsShow and SettingsSet share one runner, which tells them apart by the command. None,
  // and any value the switch does not list, gives bad usage.
  switch (client.options().command) {
    case CliCommand::Login:
      return RunLogin(client);
    case CliCommand::Lines:
      return RunLines(client);
    case CliCommand::Ping:
      return RunPing(client);
    case CliCommand::Connect:
      return RunConnect(client);
    case CliCommand::SettingsShow:
    case CliCommand::SettingsSet:
      return RunSettings(client);
    case CliCommand::Restore:
      return RunRestore(client);
    case CliCommand::None:
      break;
  }
  return kCliExitBadUsage;
}

int RunCli(int argc, const char* const* argv) {
  CliParse parse = ParseCliOptions(argc, argv, std::cout, std::cerr);
  // A parse that yields an exit code ends the run there, before any client is built.
  if (parse.exitCode) return *parse.exitCode;
  Console console{std::cout, std::cerr,
                  [](const std::string& question) { return AskOnTerminal(std::cout, question); }};
  const std::filesystem::path program = RunningProgramPath();
  // The program's folder with a trailing slash, e.g. /opt/tarvo/tarvo-cli gives /opt/tarvo/. When
  // the running path is empty, ./ is used.
  const std::string folder =
      program.empty() ? std::string("./") : program.parent_path().string() + "/";
  try {
    CliClient client(parse.options, console, folder);
    return RunCliCommand(client);
  } catch (const CliExit& e) {
    // A CliExit from the constructor or from a command becomes the exit code. Other exceptions
    // pass through.
    return e.exitCode;
  }
}

}  // namespace tarvo
