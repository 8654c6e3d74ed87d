#pragma once

#include <QString>
#include <QTemporaryDir>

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

// main() of a test program: a throw-away home, then the application object.
#define OCELLUS_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestHome testHome;                                                                         \
        QApplication app(argc, argv);                                                              \
        TestClass tc;                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// For models that hand out icons and brushes: a GUI application without
// widgets.
#define OCELLUS_TEST_MAIN_GUI(TestClass)                                                           \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestHome testHome;                                                                         \
        QGuiApplication app(argc, argv);                                                           \
        TestClass tc;                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

#define OCELLUS_TEST_MAIN_CORE(TestClass)                                                          \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestHome testHome;                                                                         \
        QCoreApplication app(argc, argv);                                                          \
        TestClass tc;                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
