#pragma once
// What the client and the pages program (tarvo-pages) say to each other: one message a line,
// its words separated by single blanks. Names are plain words, addresses are sent in their
// navigation text (NavigationText, which holds no blank and no line break), numbers in decimal.
//
// Client to pages program (its standard input; the end of input ends the program):
//   page NAME WIDTH HEIGHT         a page of that size
//   load NAME ADDRESS              the page shows ADDRESS
//   size NAME WIDTH HEIGHT         the page's new size
//   watch NAME MARKER              a navigation of the page (or of a window it opens) whose
//                                  navigation text holds MARKER is refused and reported as chosen
//   clear-cookies                  the session's and the stored cookies go
//   clear-cache                    the HTTP cache goes
// Pages program to client (its standard output):
//   window NAME WINDOW             the page is drawn in the native window WINDOW (X11), for the
//                                  client to take into its own window
//   url NAME ADDRESS               the page now shows ADDRESS (a load, a redirect, a link, also
//                                  one within the page)
//   loaded NAME 1|0                the page finished loading, or failed to
//   chosen NAME ADDRESS            a watched navigation, refused
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace tarvo::pages {

inline constexpr char kPage[] = "page";
inline constexpr char kWindow[] = "window";
inline constexpr char kLoad[] = "load";
inline constexpr char kSize[] = "size";
inline constexpr char kWatch[] = "watch";
inline constexpr char kChosen[] = "chosen";
inline constexpr char kClearCookies[] = "clear-cookies";
inline constexpr char kClearCache[] = "clear-cache";
inline constexpr char kUrl[] = "url";
inline constexpr char kLoaded[] = "loaded";

// One message, with its line break.
QByteArray Message(const QList<QByteArray>& words);
// The words of one line (without its line break); empty for a blank line.
QList<QByteArray> Words(const QByteArray& line);

QByteArray AddressWord(const QUrl& address);
QUrl AddressOf(const QByteArray& word);

// The navigation text of an address: its encoded form, but with every "#" the page wrote inside
// the fragment kept as a "#": blanks, quotation marks and non-ASCII characters stay
// percent-encoded, and so do the escapes the page wrote ("%23", "%3D", "%20"). It holds no blank
// and no line break.
QString NavigationText(const QUrl& address);
// The navigation text as one word (blanks and line breaks, should there be any, escaped).
QByteArray NavigationWord(const QUrl& address);

// Takes the complete lines off the front of `buffer`, leaving an unfinished line in it.
QList<QByteArray> TakeLines(QByteArray& buffer);

}  // namespace tarvo::pages
