#pragma once
// The controls of the main window, by the names the rest of the code uses.
namespace tarvo {

enum class MainControl {
  window,    // the window itself: caption
  trayIcon,  // tray icon: caption = hint, enabled = shown

  // Embedded pages: caption = address.
  bannerPage,
  newsPage,
  appPage,

  // Game selection.
  gameTabs,
  gameSpeedTab,
  appsTab,  // gameTabs.itemIndex = active tab
  gameNameLabel,
  gameAreaLabel,
  gameZoneLabel,
  gameNameValue,
  gameAreaValue,
  gameZoneValue,
  chooseGameButton,
  routeSetList,  // hidden list of route sets
  gameChoiceList,

  // Area and line selection.
  areaListLabel,
  lineListLabel,
  modeLabel,
  areaList,
  lineList,
  areaText,
  lineSearchText,
  lineSearchButton,
  lineTable,  // line table: enabled state
  lineNameColumn,
  delayColumn,
  onlineRateColumn,
  modeTwoColumn,
  lossColumn,  // caption of the line table's loss column

  // Latency tests and modes.
  batchTestButton,
  singleTestButton,
  infoLabel,
  pptpModeRadio,
  l2tpModeRadio,
  modeThreeRadio,
  modeFourRadio,
  encryptionCheck,

  // Connection.
  connectButton,
  disconnectButton,
  l2tpConnectButton,

  // Bottom panel and status bars.
  linkStatusLabel,
  linkProtocolLabel,
  linkLineLabel,
  linkAddressLabel,
  linkTrafficLabel,
  accountUserLabel,
  statusBarMessage,
  statusBarTraffic,

  // Main menu.
  accountMenu,
  registerItem,
  topUpItem,
  passwordItem,
  loginQueryItem,
  helpMenu,
  tutorialItem,
  faqItem,
  noticeItem,
  newsItem,
  aboutItem,
  linesMenu,
  refreshLinesItem,
  forceL2tpItem,
  settingsItem,
  changeIpItem,
  connectFastestLineItem,
  // Tray menu.
  trayShowItem,
  trayExitItem,
  trayConnectItem,
  trayDisconnectItem,
  traySettingsItem,
  trayAboutItem,
  trayConnectFastestLineItem,
  // Line table menu.
  lineTestItem,
  lineConnectItem,
  copyLineNameItem,

  kCount
};

}  // namespace tarvo
