#pragma once
// Keeps a vertically scrolling area at least as wide as its contents need, so
// captions are never cut at the right: a language with longer captions
// widens the area. A fixed area is kept at exactly that width, so that the
// space of a wider window goes elsewhere.
#include <QObject>
#include <QPointer>

class QScrollArea;

namespace dtu {

class TScrollAreaWidth : public QObject {
  Q_OBJECT

 public:
  TScrollAreaWidth(QScrollArea* area, bool fixed);
  // Sets the area's minimum width from its contents now.
  void Fit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QScrollArea> area_;
  bool fixed_;
};

}  // namespace dtu
