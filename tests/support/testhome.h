#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QObject;

// A throw-away home for one test program: HOME and the XDG folders point
// into a temporary folder that is removed at the end. Construct it before
// the application object so that nothing reads the user's real files.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    QString path() const { return m_dir.path(); }
    QString configPath() const { return m_dir.path() + QStringLiteral("/.config"); }
    // The executable's folder, where the shipped files lie.
    static QString binDir();
    // Folder of the source tree (set by CTest), for test data files.
    static QString sourceDir();

private:
    QTemporaryDir m_dir;
};

// The client's application values as if the executable were "ocellus".
void initClientValues();

// Test programs: every test source of a folder is linked into one program
// of the folder (tests/support/testmain.cpp holds its main). The program's
// first argument names the test to run, the base name of its source
// ("tst_alarmlinkage"); the arguments after it go to QTest. A test source
// registers itself with one of the macros below, which name its test class.
using TestEntry = int (*)(int argc, char **argv);
bool registerTestEntry(const char *sourcePath, TestEntry entry);
// The arguments that start this program on the running test again, for a
// copy of it run as a child process (empty for a program of its own main).
QStringList testSelection();
// Runs the test that argv[1] names, with the arguments after it; what
// main() of a folder's test program does.
int runRegisteredTest(int argc, char **argv);
// QTest::qExec on the test object. Started without arguments and with
// OCELLUS_TEST_SKIP set (test functions, separated by commas), it runs
// every test function but those: ctest runs them as a test of their own,
// beside the rest (see ocellus_test_apart in cmake/Ocellus.cmake).
int runTestObject(QObject *test, int argc, char **argv);

// Declares the test's entry; the body that follows runs it.
#define OCELLUS_TEST_ENTRY(TestClass)                                                              \
    static int ocellusRun##TestClass(int argc, char **argv);                                       \
    [[maybe_unused]] static const bool ocellusEntry##TestClass =                                   \
        registerTestEntry(__FILE__, ocellusRun##TestClass);                                        \
    static int ocellusRun##TestClass(int argc, char **argv)

// A throw-away home, then the application object, then the tests.
#define OCELLUS_TEST_MAIN(TestClass)                                                               \
    OCELLUS_TEST_ENTRY(TestClass)                                                                  \
    {                                                                                              \
        TestHome testHome;                                                                         \
        QApplication app(argc, argv);                                                              \
        TestClass tc;                                                                              \
        return runTestObject(&tc, argc, argv);                                                     \
    }

// For models that hand out icons and brushes: a GUI application without
// widgets.
#define OCELLUS_TEST_MAIN_GUI(TestClass)                                                           \
    OCELLUS_TEST_ENTRY(TestClass)                                                                  \
    {                                                                                              \
        TestHome testHome;                                                                         \
        QGuiApplication app(argc, argv);                                                           \
        TestClass tc;                                                                              \
        return runTestObject(&tc, argc, argv);                                                     \
    }

#define OCELLUS_TEST_MAIN_CORE(TestClass)                                                          \
    OCELLUS_TEST_ENTRY(TestClass)                                                                  \
    {                                                                                              \
        TestHome testHome;                                                                         \
        QCoreApplication app(argc, argv);                                                          \
        TestClass tc;                                                                              \
        return runTestObject(&tc, argc, argv);                                                     \
    }
