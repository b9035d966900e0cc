// The program as a terminal user starts it: --help and --version without a display, refused
// arguments, and the reasons that stop it at start, each said once on the standard error.
#include <sys/file.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Outcome {
    int exit_code = -1;
    QString out;
    QString err;
};

// No display of any kind: whatever needs one fails.
QProcessEnvironment Headless() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LINKSIM", "LINKSIM_OPTS", "PORTIO"}) {
        env.remove(QString::fromLatin1(name));
    }
    return env;
}

Outcome RunToEnd(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(Headless());
    p.start(QStringLiteral(CARTLOOM_BINARY), args);
    Outcome o;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) p.kill();
    o.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

// Starts the window (offscreen) as `program` `args` with `env` added, reads the standard error
// until a line that begins with "cartloom: " is complete, then ends the program. That line, or
// what was said instead when there is not exactly one.
QString FirstStartLine(const QString& program, const QStringList& args, const QStringList& env) {
    QProcessEnvironment e = Headless();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& pair : env) {
        e.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    QProcess p;
    p.setProcessEnvironment(e);
    p.setReadChannel(QProcess::StandardError);
    p.start(program, args);
    QString err;
    auto complete = [&err] {
        const qsizetype at = err.indexOf(QStringLiteral("cartloom: "));
        return at >= 0 && err.indexOf(QLatin1Char('\n'), at) > at;
    };
    const QDeadlineTimer deadline(30000);
    while (!complete() && p.waitForReadyRead(int(deadline.remainingTime()))) {
        err += QString::fromLocal8Bit(p.readAllStandardError());
    }
    // Left running it would wait at its message box, or poll; given time, it would say more.
    p.kill();
    p.waitForFinished(10000);
    err += QString::fromLocal8Bit(p.readAllStandardError());
    QStringList ours;
    for (const QString& line : err.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("cartloom: "))) ours << line;
    }
    return ours.size() == 1 ? ours.constFirst()
                            : QStringLiteral("%1 lines: %2").arg(ours.size()).arg(err);
}

}  // namespace

class TerminalTest : public QObject {
    Q_OBJECT

  private slots:
    void answersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("starts");  // what standard output starts with
        const QString usage = QStringLiteral("Usage: cartloom [options]\n");
        const QString version = QStringLiteral("CARTLOOM Version 1.2\n");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << usage;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << usage;
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << version;
        // The toolkit's options are let through to it, in both spellings.
        QTest::newRow("toolkit option first")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                           QStringLiteral("--version")}
            << version;
        QTest::newRow("toolkit options with = and two dashes")
            << QStringList{QStringLiteral("-style=fusion"), QStringLiteral("--reverse"),
                           QStringLiteral("--help")}
            << usage;
    }
    void answersWithoutADisplay() {
        QFETCH(QStringList, args);
        QFETCH(QString, starts);
        const Outcome o = RunToEnd(args);
        QCOMPARE(o.exit_code, 0);
        QVERIFY2(o.out.startsWith(starts), qPrintable(o.out));
        QCOMPARE(o.err, QString());
        if (starts.startsWith(QStringLiteral("Usage"))) {
            QVERIFY2(o.out.contains(QStringLiteral("--version")), qPrintable(o.out));
        } else {
            QCOMPARE(o.out, starts);
        }
    }

    void refusesWhatItDoesNotKnowInOneLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--bogus")} << QStringLiteral("Unknown option 'bogus'");
        QTest::newRow("even beside --help")
            << QStringList{QStringLiteral("--help"), QStringLiteral("-x")}
            << QStringLiteral("Unknown option 'x'");
        QTest::newRow("letters run together")
            << QStringList{QStringLiteral("-hv")} << QStringLiteral("Unknown option 'hv'");
        QTest::newRow("a file name") << QStringList{QStringLiteral("game.ngp")}
                                     << QStringLiteral("unexpected argument 'game.ngp'");
        QTest::newRow("after --") << QStringList{QStringLiteral("--"), QStringLiteral("--help")}
                                  << QStringLiteral("unexpected argument '--help'");
        QTest::newRow("toolkit option without its value")
            << QStringList{QStringLiteral("-platform")} << QStringLiteral("'-platform'");
    }
    void refusesWhatItDoesNotKnowInOneLine() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const Outcome o = RunToEnd(args);
        QCOMPARE(o.exit_code, 1);
        QCOMPARE(o.out, QString());
        QVERIFY2(o.err.startsWith(QStringLiteral("cartloom: ")), qPrintable(o.err));
        QVERIFY2(o.err.contains(says), qPrintable(o.err));
        QCOMPARE(o.err.count(QLatin1Char('\n')), 1);
        QVERIFY(o.err.endsWith(QLatin1Char('\n')));
    }

    // A second program on the linker is refused in a message box, and on the terminal too.
    void aBusyLinkerIsSaidOnTheTerminal() {
        QTemporaryDir dir;
        QFile cart(dir.filePath(QStringLiteral("cart.bin")));
        QVERIFY(cart.open(QIODevice::ReadWrite));
        QVERIFY(cart.resize(4 << 20));
        QCOMPARE(::flock(cart.handle(), LOCK_EX | LOCK_NB), 0);
        const QString line = FirstStartLine(QStringLiteral(CARTLOOM_BINARY), {},
                                            {QStringLiteral("LINKSIM=") + cart.fileName()});
        QCOMPARE(line, QStringLiteral("cartloom: LINKSIM: '%1' is in use by another program (a "
                                      "simulated linker serves one program at a time)")
                           .arg(cart.fileName()));
    }

    // Refused direct I/O names the program's own file for setcap. Run as nobody when root, so
    // that the refusal is certain and no port is touched.
    void theSetcapAdviceNamesTheProgramFile() {
        QString program = QStringLiteral(CARTLOOM_BINARY);
        QStringList args;
        if (::getuid() == 0) {
            if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
                QSKIP("root without setpriv could open the port");
            }
            args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups"), program};
            program = QStringLiteral("setpriv");
        }
        const QString line = FirstStartLine(program, args, {QStringLiteral("PORTIO=direct")});
        QVERIFY2(
            line.startsWith(QStringLiteral("cartloom: PORTIO=direct: direct port I/O refused")),
            qPrintable(line));
        const QString file = QFileInfo(QStringLiteral(CARTLOOM_BINARY)).canonicalFilePath();
        QVERIFY2(line.endsWith(QStringLiteral("sudo setcap cap_sys_rawio+ep ") + file),
                 qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TerminalTest)
#include "terminal_test.moc"
