/*
 * Fans every LinkObserver call out to the registered observers, in the order they were added. The
 * list holds non-owning pointers, so an observer must be removed before it is destroyed.
 */
#include "vpn/link_observer.h"

#include <algorithm>

namespace tarvo {

void LinkObservers::Add(LinkObserver& observer) {
  // There is no duplicate check: an observer added twice receives every call twice.
  observers_.push_back(&observer);
}

void LinkObservers::Remove(LinkObserver& observer) {
  // std::erase removes every copy of the pointer, so one Remove undoes repeated Adds.
  std::erase(observers_, &observer);
}

void LinkObservers::StageChanged(LinkStage stage) {
  for (LinkObserver* o : observers_) o->StageChanged(stage);
}
void LinkObservers::ShowStatus(const std::string& text) {
  for (LinkObserver* o : observers_) o->ShowStatus(text);
}
void LinkObservers::HighlightStatus() {
  for (LinkObserver* o : observers_) o->HighlightStatus();
}
void LinkObservers::ShowNote(const std::string& text) {
  for (LinkObserver* o : observers_) o->ShowNote(text);
}
void LinkObservers::ShowLine(const std::string& text) {
  for (LinkObserver* o : observers_) o->ShowLine(text);
}
void LinkObservers::ShowTraffic(const std::string& text) {
  for (LinkObserver* o : observers_) o->ShowTraffic(text);
}
void LinkObservers::ClearTraffic() {
  for (LinkObserver* o : observers_) o->ClearTraffic();
}
void LinkObservers::DimLinkTexts() {
  for (LinkObserver* o : observers_) o->DimLinkTexts();
}
// Each observer's ShowMessage returns only once acknowledged, so later observers get the message
// only after earlier ones are done.
void LinkObservers::ShowMessage(MessageIcon icon, const std::string& text) {
  for (LinkObserver* o : observers_) o->ShowMessage(icon, text);
}
void LinkObservers::ShowBalloon(const std::string& title, const std::string& text) {
  for (LinkObserver* o : observers_) o->ShowBalloon(title, text);
}
void LinkObservers::LinkAnnounced(const std::string& balloon) {
  for (LinkObserver* o : observers_) o->LinkAnnounced(balloon);
}

}  // namespace tarvo
