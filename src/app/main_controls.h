#pragma once
// The controls of the main window, by the names the rest of the code uses.
namespace tarvo {

enum class MainControl {
  frmmain,  // the window itself: caption
  RzTrayIcon1,  // tray icon: caption = hint, enabled = shown

  // Embedded pages: caption = address.
  web1, web2, web3,

  // Game selection.
  sPageControl1, sTabSheet1, sTabSheet2,  // sPageControl1.itemIndex = active tab
  sLabel5, sLabel6, sLabel7, gamenameinfo, gameareainfo, gameclassinfo, addgame,
  routetype,  // hidden route-type list
  com_game,

  // Area and line selection.
  sLabel2, sLabel3, sLabel4,
  AreaTxt2, IPAddrTxt, AreaTxt,
  linenametxt, linenamesearch,
  vt1,  // line table: enabled state
  vt1Column0, vt1Column1, vt1Column2, vt1Column3,
  lossColumn,  // caption of the line table's loss column

  // Latency tests and modes.
  btn_speed, cesu, lbl_info,
  rb_pptp, rb_lp2p, rb_mod3, rb_mod4, sCheckBox1,

  // Connection.
  btn_conn, btn_disconn, btn_conn2,

  // Bottom panel and status bars.
  statuslabel, protocollabel, linelabel, localiplabel, datalabel, userlabel,
  StatusBar1Panel0, StatusBar1Panel1,

  // Main menu.
  N2, N11, N3, N4, N10, H1, V1, A1, N12, N13, N1, O1, N14, L2TPQ1, N15, onechangeline,
  connectFastestLineItem,
  // Tray menu.
  N9, N7, N5, N6, N16, N8,
  trayConnectFastestLineItem,
  // Line table menu.
  N17, N18, N19,

  kCount
};

}  // namespace tarvo
