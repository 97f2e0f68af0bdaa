// Runs the GUI test classes of this executable in one application.
#include <QApplication>

int RunAppTest(int argc, char** argv);
int RunViewsTest(int argc, char** argv);
int RunDialogsTest(int argc, char** argv);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failed = 0;
  failed += RunViewsTest(argc, argv);
  failed += RunDialogsTest(argc, argv);
  failed += RunAppTest(argc, argv);
  return failed;
}
