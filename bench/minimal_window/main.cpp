// The floor for bench/window_start.sh: a Qt window with one label, built
// with the flags of dtuconf, to compare dtuconf's start-up with.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new QLabel(QStringLiteral("dtuconf start-up floor"), &window));
  window.show();
  return QApplication::exec();
}
