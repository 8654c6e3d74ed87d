/*
 * Gives a test process a temporary home of its own and lets one program hold many tests.
 * Registrations made before main fill a table of entries by name; runRegisteredTest() picks one by
 * the first argument and calls it with the arguments shifted. runTestObject() then runs a test
 * object through QTest, leaving out the functions named in OCELLUS_TEST_SKIP.
 */
#include "testhome.h"

#include "core/appglobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Points HOME and the XDG variables at fresh directories, so paths derived from them land in the
// temporary tree. It has to be constructed before the code that reads those variables.
TestHome::TestHome() : m_dir(QDir::tempPath() + QStringLiteral("/ocellus-test-XXXXXX"))
{
    const QByteArray base = m_dir.path().toLocal8Bit();
    QDir(m_dir.path()).mkpath(QStringLiteral(".config"));
    QDir(m_dir.path()).mkpath(QStringLiteral(".local/share"));
    QDir(m_dir.path()).mkpath(QStringLiteral(".cache"));
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    // The XDG rules want the runtime directory open to its owner alone, and Qt warns about other
    // permissions.
    QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("HOME", base.constData(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (base + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").constData(), 1);
    // A platform chosen by the caller wins; otherwise the tests need no display. Qt reads this
    // when the GUI application is created, so it must be set earlier.
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

TestHome::~TestHome() = default;

QString TestHome::binDir()
{
    return QCoreApplication::applicationDirPath();
}

QString TestHome::sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("OCELLUS_SOURCE_DIR"));
}

void initClientValues()
{
    // Does nothing once a base name is set, so repeated calls keep the first values.
    if (appBaseName().isEmpty())
        initApplicationValues(QStringLiteral("ocellus"));
}

namespace {

struct TestEntries
{
    std::map<std::string, TestEntry> byName;
    std::string running;
};

// Filled by the registrations before main, so a function-local object:
// the order of initialisation between sources is not defined.
TestEntries &entries()
{
    static TestEntries registered;
    return registered;
}

} // namespace

bool registerTestEntry(const char *sourcePath, TestEntry entry)
{
    std::string name = sourcePath;
    // "tests/ui/tst_a.cpp" becomes "tst_a.cpp" and then "tst_a". Without a slash, npos + 1 wraps
    // to 0 and the whole name is kept.
    name = name.substr(name.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    // emplace() leaves an existing entry in place and reports false, which turns a duplicate name
    // into an abort at start-up.
    const bool fresh = entries().byName.emplace(name, entry).second;
    if (!fresh) {
        std::fprintf(stderr, "%s: two tests of this name in one program\n", name.c_str());
        std::abort();
    }
    return fresh;
}

QStringList testSelection()
{
    // Empty unless runRegisteredTest() has chosen a test.
    if (entries().running.empty())
        return {};
    return {QString::fromStdString(entries().running)};
}

int runRegisteredTest(int argc, char **argv)
{
    const auto &byName = entries().byName;
    const auto found = argc >= 2 ? byName.find(argv[1]) : byName.end();
    if (found == byName.end()) {
        std::fprintf(stderr, "usage: %s TEST [QTest arguments]\ntests:", argc ? argv[0] : "");
        for (const auto &[name, entry] : byName)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    entries().running = found->first;
    // The test sees the arguments a program of its own would have had, its
    // name as the program's: the application's name and what QTest prints
    // read as before.
    std::string program = argv[0];
    const auto slash = program.find_last_of('/');
    // Only the last path part changes: "build/all" run with "tst_a" becomes "build/tst_a".
    program = (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) +
              found->first;
    std::vector<char *> args;
    args.push_back(program.data());
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    // The closing null is not counted: "all tst_a -silent" passes two arguments, the new program
    // name and "-silent". The pointers into program stay valid because it lives until the entry
    // returns.
    return found->second(int(args.size()) - 1, args.data());
}

int runTestObject(QObject *test, int argc, char **argv)
{
    const QByteArray skipped = qgetenv("OCELLUS_TEST_SKIP");
    // The skip list applies only to a run without arguments, since arguments may already select
    // functions.
    if (argc != 1 || skipped.isEmpty())
        return QTest::qExec(test, argc, argv);
    // The functions QTest would run, in its order: private slots without
    // parameters, less its own entry points and the data functions.
    const QList<QByteArray> skip = skipped.split(',');
    const QList<QByteArray> entryPoints{"initTestCase", "cleanupTestCase", "init", "cleanup"};
    std::vector<QByteArray> functions;
    const QMetaObject *meta = test->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QByteArray name = method.name();
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private &&
            method.parameterCount() == 0 && !name.endsWith("_data") &&
            !entryPoints.contains(name) && !skip.contains(name))
            functions.push_back(name);
    }
    // Without this stop, QTest would get no function names and run all of them, the skipped ones
    // too.
    if (functions.empty()) {
        std::fprintf(stderr, "OCELLUS_TEST_SKIP leaves no test function to run\n");
        return 1;
    }
    std::vector<char *> args{argv[0]};
    // Taken by reference, so the pointers refer to the arrays in the vector, which outlive the
    // qExec() call.
    for (QByteArray &function : functions)
        args.push_back(function.data());
    args.push_back(nullptr);
    return QTest::qExec(test, int(args.size()) - 1, args.data());
}
