/*
 * Builds and splits the pages protocol's one-line messages: Message joins words with single blanks
 * and adds the line break, while TakeLines and Words undo that on the reading side. The address
 * helpers turn a URL into one word with no blank and back.
 */
#include "pages/page_messages.h"

namespace tarvo::pages {

QByteArray Message(const QList<QByteArray>& words) {
  QByteArray line;
  for (const QByteArray& word : words) {
    if (!line.isEmpty()) line += ' ';
    line += word;
  }
  return line + '\n';
}

QList<QByteArray> Words(const QByteArray& line) {
  QList<QByteArray> words;
  // trimmed drops the outer whitespace, and splitting on single blanks leaves empty pieces where
  // blanks repeat, which are skipped: "load  a  b" gives three words.
  for (const QByteArray& word : line.trimmed().split(' '))
    if (!word.isEmpty()) words.push_back(word);
  return words;
}

// In its navigation text, which keeps a "#" inside the fragment as the page wrote it (the fully
// encoded form would turn it into "%23").
QByteArray AddressWord(const QUrl& address) {
  if (address.isEmpty()) return {};
  return NavigationWord(address);
}

QUrl AddressOf(const QByteArray& word) {
  return QUrl(QString::fromUtf8(word));
}

QString NavigationText(const QUrl& address) {
  return address.toString(QUrl::EncodeSpaces | QUrl::EncodeUnicode | QUrl::EncodeReserved);
}

QByteArray NavigationWord(const QUrl& address) {
  QByteArray word = NavigationText(address).toUtf8();
  return word.replace(' ', "%20").replace('\t', "%09").replace('\n', "%0A").replace('\r', "%0D");
}

QList<QByteArray> TakeLines(QByteArray& buffer) {
  QList<QByteArray> lines;
  // Each pass takes one line without its break and removes it with the break. From "a\nb" it takes
  // "a" and leaves "b" for the next read to finish.
  for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
    lines.push_back(buffer.left(end));
    buffer.remove(0, end + 1);
  }
  return lines;
}

}  // namespace tarvo::pages
