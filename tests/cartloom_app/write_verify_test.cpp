// Write and Verify through the real buttons and the real file dialog, against a simulated
// cartridge file: the log, the progress bar, what lands on the cartridge, and every refusal.
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "cartloom/app/form1.h"
#include "cartloom/link/flash.h"
#include "cartloom/ops/image_file.h"
#include "cartloom/ops/operation_state.h"
#include "tests/ops_rig/checksum_line.h"
#include "tests/window_rig/test_main.h"
#include "tests/window_rig/window_rig.h"

using namespace windowtest;

namespace {

// Sizes in bytes: 0x400000 is 4 MiB, which the rows call a 32M cartridge or a 32 Mbit image, and
// 0x200000 is 2 MiB, a 16M cartridge; the rows also use them as image sizes.
constexpr int k32M = 0x400000;
constexpr int k16M = 0x200000;

// Expected lines must equal this exactly, so the log the rig returns has to carry # in place of
// the seconds.
const QString kProcessTime = QStringLiteral("Process time = # Sec");

// Wraps the shared rig helper so its std::string can sit among the QString lines of an expected
// log.
QString ChecksumLine(const Bytes& file) {
    return QString::fromStdString(cartrig::ChecksumLine(file));
}

// Lines logged once a file with a valid header is loaded: its size in bytes, then the name and
// version from its header, which for every GameImage image are SAMPLE GAME and Color.
QStringList HeaderLines(int bytes) {
    return {QStringLiteral("File size = %1").arg(bytes), "Game Name : SAMPLE GAME",
            "Version : Color"};
}

// Lets data rows carry file contents as a QByteArray; AsBytes turns them back before the file is
// written.
QByteArray AsQByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

Bytes AsBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// State every operation must return to, whether it completed, failed or was refused: not busy, no
// image file open, Write and Exit usable, Stop greyed and the status label empty.
void ExpectIdle(TForm1& f) {
    QVERIFY(!Busy);
    QVERIFY(ImageFile == nullptr);
    QVERIFY(f.Write->isEnabled());
    QVERIFY(f.Exit->isEnabled());
    QVERIFY(!f.Stop->isEnabled());
    QVERIFY(f.Label2->text().isEmpty());
}

}  // namespace

// Each slot builds a WindowRig around a simulated cartridge, writes a file to disk, drives a
// button through the file dialog with ClickAndChoose, then checks the log lines added since, the
// cartridge bytes and the device counters.
class WriteVerifyTest : public QObject {
    Q_OBJECT

  private slots:
    // In the third row the image is 2 MiB plus one 0x8000 block, so its last block lies past the
    // first 2 MiB of a 4 MiB cartridge, on chip 2, and two chip erases are expected; the 16M
    // cartridge gets only one.
    void writeLogsEveryStepAndLeavesTheImage_data() {
        QTest::addColumn<int>("cartBytes");
        QTest::addColumn<int>("imageBytes");
        QTest::addColumn<int>("chipErases");
        QTest::newRow("32M cartridge") << k32M << 0x80000 << 2;
        QTest::newRow("16M cartridge: chip 2 is not erased") << k16M << 0x40000 << 1;
        QTest::newRow("one block on chip 2") << k32M << k16M + 0x8000 << 2;
    }
    void writeLogsEveryStepAndLeavesTheImage() {
        QFETCH(int, cartBytes);
        QFETCH(int, imageBytes);
        QFETCH(int, chipErases);
        // With 'z' everywhere, any byte the write misses shows up in the comparison against
        // CartWith.
        WindowRig rig(Bytes(std::uint32_t(cartBytes), 'z'));  // old contents everywhere
        TForm1& f = rig.form();
        // Tick lets the form detect the cartridge before the click; the refusal test skips it to
        // cover a size not yet known.
        rig.Tick();
        const Bytes image = GameImage(std::uint32_t(imageBytes));
        const QString path = rig.WriteFile("game.ngp", image);
        QList<int> bar;
        // Keeps every value the bar takes, so the checks can look at the whole sequence and not
        // only where it ended.
        connect(f.ProgressBar1, &QProgressBar::valueChanged, [&](int v) { bar << v; });

        QVERIFY(rig.ClickAndChoose(f.Write, path));

        // After the write the verify pass loads the file again, which is why its size line appears
        // a second time, then logs its own timing, completion and checksum lines.
        QCOMPARE(rig.LogSince(), HeaderLines(imageBytes)
                                     << kProcessTime << "File Transfer Completed"
                                     << QStringLiteral("File size = %1").arg(imageBytes)
                                     << kProcessTime << "File Verify Completed"
                                     << ChecksumLine(image) << ""
                                     << "");
        QVERIFY(rig.Cart() == CartWith(image, std::uint32_t(cartBytes)));
        QCOMPARE(rig.device().stats().chip_erases, std::uint64_t(chipErases));
        // Above 65535 bytes the bar counts KiB: 0x80000 bytes gives 512, 0x40000 gives 256.
        QCOMPARE(f.ProgressBar1->maximum(), imageBytes / 1024);
        QVERIFY(bar.contains(imageBytes / 1024));  // full at the end of the write
        QCOMPARE(bar.last(), 0);                   // and back to 0 after the verify
        // The path chosen in the dialog is kept in OpenDialog1FileName after the operation.
        QCOMPARE(QString::fromStdString(OpenDialog1FileName), path);
        ExpectIdle(f);
    }

    // Blocks past the cartridge's end would wrap onto its start.
    void imageLongerThanTheCartridgeIsRefusedBeforeErasing_data() {
        QTest::addColumn<int>("cartBytes");
        QTest::addColumn<int>("imageBytes");
        QTest::addColumn<bool>("detected");
        QTest::newRow("32 Mbit image, 16M cartridge") << k16M << k32M << true;
        QTest::newRow("one block over 4 MiB, 32M cartridge") << k32M << k32M + 0x8000 << true;
        // No Tick here, so the cartridge size is unknown, yet an image over 4 MiB is still
        // refused.
        QTest::newRow("one block over 4 MiB, size not known yet") << k32M << k32M + 0x8000 << false;
    }
    void imageLongerThanTheCartridgeIsRefusedBeforeErasing() {
        QFETCH(int, cartBytes);
        QFETCH(int, imageBytes);
        QFETCH(bool, detected);
        const Bytes old(std::uint32_t(cartBytes), 'z');
        WindowRig rig(old);
        TForm1& f = rig.form();
        if (detected) rig.Tick();
        const QString path = rig.WriteFile("big.ngp", GameImage(std::uint32_t(imageBytes)));

        QVERIFY(rig.ClickAndChoose(f.Write, path));

        // The refusal follows the header lines directly, before any timing line, erase or
        // programming.
        QCOMPARE(rig.LogSince(), HeaderLines(imageBytes) << "file size over cart size!!!");
        QCOMPARE(rig.device().stats().chip_erases, std::uint64_t{0});
        QVERIFY(rig.Cart() == old);
        ExpectIdle(f);
    }

    void refusedFilesChangeNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("log");
        // Overwrites the first 28 bytes, so the file keeps its size but loses the marker word the
        // header check needs.
        QByteArray noHeader = AsQByteArray(GameImage(0x8000));
        noHeader.replace(0, 28, QByteArray(28, 'x'));
        // Each case runs once per button, and both buttons must log the same lines.
        for (const char* button : {"Write", "Verify"}) {
            QTest::addRow("%s: empty file", button)
                << button << QByteArray() << false << QStringList{"file read error"};
            // 0x200001 bytes is refused before any size line is logged, even on a 4 MiB cartridge,
            // unlike an image over the cartridge's size, which is refused only after the header
            // lines.
            QTest::addRow("%s: one byte over 2 MiB", button)
                << button << AsQByteArray(GameImage(k16M)) + 'x' << false
                << QStringList{"file size error!!!"};
            QTest::addRow("%s: no marker word", button)
                << button << noHeader << false
                << QStringList{"File size = 32768", "file header error"};
            // Cancelling logs nothing at all.
            QTest::addRow("%s: dialog cancelled", button)
                << button << AsQByteArray(GameImage(0x8000)) << true << QStringList{};
        }
    }
    void refusedFilesChangeNothing() {
        QFETCH(QString, button);
        QFETCH(QByteArray, file);
        QFETCH(bool, cancel);
        QFETCH(QStringList, log);
        const Bytes old(k32M, 'z');
        WindowRig rig(old);
        TForm1& f = rig.form();
        rig.Tick();
        const QString path = rig.WriteFile("file.ngp", AsBytes(file));

        // Buttons are found by object name; an empty name stands for cancelling the dialog.
        QVERIFY(rig.ClickAndChoose(f.findChild<QToolButton*>(button), cancel ? "" : path));

        QCOMPARE(rig.LogSince(), log);
        // Neither an erase nor a program command reached the device.
        QCOMPARE(rig.device().stats().chip_erases, std::uint64_t{0});
        QCOMPARE(rig.device().stats().program_commands, std::uint64_t{0});
        QVERIFY(rig.Cart() == old);
        ExpectIdle(f);
    }

    void fileGoneBeforeItIsOpened() {
        const Bytes old(k32M, 'z');
        WindowRig rig(old);
        TForm1& f = rig.form();
        rig.Tick();
        const QString path = rig.WriteFile("game.ngp", GameImage(0x8000));
        // The callback removes the file after it was chosen, so the open fails and only File Open
        // Error is logged.
        QVERIFY(rig.ClickAndChoose(f.Write, path, [&] { QFile::remove(path); }));
        QCOMPARE(rig.LogSince(), QStringList{"File Open Error!!!"});
        QVERIFY(rig.Cart() == old);
        ExpectIdle(f);
    }

    // The write completes but the file cannot be opened again: no verify pass follows.
    void fileGoneBeforeTheVerifyPass() {
        WindowRig rig;
        TForm1& f = rig.form();
        rig.Tick();
        const Bytes image = GameImage(0x10000);
        const QString path = rig.WriteFile("game.ngp", image);
        // Removes the file as soon as the write's completion line lands in the log, so the reload
        // for the verify pass fails.
        connect(f.Memo1, &QPlainTextEdit::textChanged, [&] {
            if (rig.Log().last() == "File Transfer Completed") QFile::remove(path);
        });
        QVERIFY(rig.ClickAndChoose(f.Write, path));
        // The verify pass logs no size, timing or checksum line, only the open error and one empty
        // line.
        QCOMPARE(rig.LogSince(), HeaderLines(0x10000) << kProcessTime << "File Transfer Completed"
                                                      << "File Open Error!!!"
                                                      << "");
        QVERIFY(rig.Cart() == CartWith(image, k32M));
        ExpectIdle(f);
    }

    void withoutLinkerNoDialogComesUp() {
        WindowRig rig(Blank(k32M), "nolinker");
        TForm1& f = rig.form();
        // With the nolinker option ClickAndChoose returns false for both buttons: no file dialog
        // comes up.
        for (QToolButton* b : {f.Write, f.Verify}) QVERIFY(!rig.ClickAndChoose(b, "x"));
        QCOMPARE(rig.Log(), QStringList{QString()});
    }

    // Only the 128 bytes just read decide whether an image is blank; what an earlier operation
    // left in the rest of the buffer does not.
    void imageStartingErasedIsAcceptedWhateverTheBufferHeld() {
        WindowRig rig;
        TForm1& f = rig.form();
        rig.Tick();
        // A one-block file of 0xFF bytes, whose header bytes are all 0xFF too.
        const QString path = rig.WriteFile("erased.ngp", Blank(0x8000));
        // Zeroing the buffer leaves non-blank bytes past the 128 just read, so a check that looked
        // further would call the image non-blank.
        BlockBuffer.fill(0x00);

        QVERIFY(rig.ClickAndChoose(f.Verify, path));

        // The 0xFF header shows as twelve 0xFF characters and version B/W, yet no header error is
        // logged and the verify completes.
        QCOMPARE(rig.LogSince(),
                 (QStringList{"File size = 32768", "Game Name : " + QString(12, QChar(0xFF)),
                              "Version : B/W", kProcessTime, "File Verify Completed",
                              ChecksumLine(Blank(0x8000)), ""}));
    }

    void fileWithoutHeaderLoadsWhenNotTested() {
        WindowRig rig;
        const QString path = rig.WriteFile("save.bin", Bytes(0x10000, 'x'));
        // With false the header is not checked: a file of 'x' loads, only its size line is logged,
        // and the file stays open until CloseImageFile.
        QVERIFY(LoadImageFile(path.toStdString(), false));
        QVERIFY(ImageFile != nullptr);
        QCOMPARE(ImageSize, 0x10000);
        QCOMPARE(rig.LogSince(), QStringList{"File size = 65536"});
        CloseImageFile();
    }

    // Stop during the write: the loop stops before the next block, then the verify pass runs
    // in full and finds the first block that was not written.
    void stopDuringTheWrite() {
        WindowRig rig;
        TForm1& f = rig.form();
        rig.Tick();
        const Bytes image = GameImage(0x100000);
        const QString path = rig.WriteFile("game.ngp", image);
        // 1 MiB is over 65535 bytes, so the bar counts KiB: three 32 KiB blocks give 96.
        const int fourthBlock = 3 * 0x8000 / 1024;
        QList<int> barAtStop;
        connect(f.ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
            // The label check keeps the click to the write pass, since the verify pass passes 96
            // as well.
            if (v == fourthBlock && f.Label2->text() == "Transfering File...") {
                // Queued so the click is handled when the operation next processes events, not
                // inside the valueChanged handler.
                QTimer::singleShot(0, f.Stop, [&] { QTest::mouseClick(f.Stop, Qt::LeftButton); });
            }
        });
        connect(f.Memo1, &QPlainTextEdit::textChanged, [&] {
            // The bar is read as the stop message appears; it is expected to be 0 already.
            if (rig.Log().last() == "Stop process !!!") barAtStop << f.ProgressBar1->value();
        });

        QVERIFY(rig.ClickAndChoose(f.Write, path));

        // 0x18000 is 3 * 0x8000, the start of the fourth block, the first one the stopped write
        // left unwritten.
        QCOMPARE(rig.LogSince(), HeaderLines(0x100000) << "Stop process !!!"
                                                       << "File Transfer Abort!!!"
                                                       << "File size = 1048576"
                                                       << "Verify Cart error at 18000"
                                                       << "File Verify Abort!!!"
                                                       << ""
                                                       << "");
        QCOMPARE(barAtStop.value(0), 0);
        QCOMPARE(f.ProgressBar1->value(), 0);
        // Only the first three blocks reached the cartridge.
        QVERIFY(rig.Cart() == CartWith(Slice(image, 0, 3 * 0x8000), k32M));
        ExpectIdle(f);
    }

    void stuckByteFailsItsBlock() {
        const Bytes image = GameImage(0x40000);
        // A byte to program in the fourth block.
        const auto it = std::find_if(image.begin() + 0x18123, image.end(),
                                     [](std::uint8_t b) { return b != 0xFF; });
        const auto stuck = std::uint32_t(it - image.begin());
        QVERIFY(stuck < 0x20000);
        // The device option names the stuck offset in hex.
        WindowRig rig(Blank(k32M), QStringLiteral("stuck=%1").arg(stuck, 0, 16).toStdString());
        TForm1& f = rig.form();
        rig.Tick();
        const QString path = rig.WriteFile("game.ngp", image);

        QVERIFY(rig.ClickAndChoose(f.Write, path));

        // Write and verify both report the start of the failing block, 0x18000, not the byte's own
        // offset.
        QCOMPARE(rig.LogSince(), HeaderLines(0x40000) << "Write Cart error at 18000"
                                                      << "File Transfer Abort!!!"
                                                      << "File size = 262144"
                                                      << "Verify Cart error at 18000"
                                                      << "File Verify Abort!!!"
                                                      << ""
                                                      << "");
        QCOMPARE(f.ProgressBar1->value(), 0);
        // Blocks before the failing one are on the cartridge as in the image.
        QVERIFY(Slice(rig.Cart(), 0, 0x18000) == Slice(image, 0, 0x18000));
        ExpectIdle(f);
    }

    void verifyFindsTheBlockThatDiffers_data() {
        QTest::addColumn<int>("changed");  // offset of the changed byte, -1 for none
        QTest::addColumn<QStringList>("result");
        QTest::newRow("same") << -1
                              << QStringList{kProcessTime, "File Verify Completed",
                                             ChecksumLine(GameImage(0x40000)), ""};
        // Errors are reported at the block start: 0x18200 lies in the block at 0x18000, and
        // 0x3FFFF, the last byte, in the block at 0x38000, which is 7 * 0x8000.
        QTest::newRow("fourth block")
            << 0x18200 << QStringList{"Verify Cart error at 18000", "File Verify Abort!!!", ""};
        QTest::newRow("last byte")
            << 0x3FFFF << QStringList{"Verify Cart error at 38000", "File Verify Abort!!!", ""};
    }
    void verifyFindsTheBlockThatDiffers() {
        QFETCH(int, changed);
        QFETCH(QStringList, result);
        const Bytes image = GameImage(0x40000);
        Bytes cart = CartWith(image, k32M);
        // Flipping the lowest bit changes the byte whatever it held.
        if (changed >= 0) cart[std::size_t(changed)] ^= 0x01;
        WindowRig rig(cart);
        TForm1& f = rig.form();
        rig.Tick();
        const QString path = rig.WriteFile("game.ngp", image);

        QVERIFY(rig.ClickAndChoose(f.Verify, path));

        QCOMPARE(rig.LogSince(), HeaderLines(0x40000) + result);
        QCOMPARE(f.ProgressBar1->value(), 0);
        // A verify leaves the cartridge as it was.
        QVERIFY(rig.Cart() == cart);
        ExpectIdle(f);
    }

    // The bar counts bytes up to 65535 and KiB above, once per block before it is done.
    void progressUnit_data() {
        QTest::addColumn<int>("imageBytes");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QList<int>>("values");  // as the bar moved after its reset to 0
        // 0x8000 is 32768, below 65535, so the bar counts bytes with one step; 0x10000 is 65536,
        // so it counts KiB, 32 and 64 after each block, and 2 MiB ends at 2016 then 2048.
        QTest::newRow("one block, bytes") << 0x8000 << 0x8000 << QList<int>{0x8000, 0};
        QTest::newRow("two blocks, KiB") << 0x10000 << 64 << QList<int>{32, 64, 0};
        QTest::newRow("2 MiB, KiB") << k16M << 2048 << QList<int>{2016, 2048, 0};
    }
    void progressUnit() {
        QFETCH(int, imageBytes);
        QFETCH(int, maximum);
        QFETCH(QList<int>, values);
        const Bytes image = GameImage(std::uint32_t(imageBytes));
        WindowRig rig(CartWith(image, k32M));
        TForm1& f = rig.form();
        rig.Tick();
        const QString path = rig.WriteFile("game.ngp", image);
        QList<int> bar;
        connect(f.ProgressBar1, &QProgressBar::valueChanged, [&](int v) { bar << v; });

        QVERIFY(rig.ClickAndChoose(f.Verify, path));

        QCOMPARE(f.ProgressBar1->maximum(), maximum);
        // Only the tail is compared, since the bar may take other values before its reset to 0.
        QCOMPARE(bar.mid(bar.size() - values.size()), values);
        // Third line from the end, followed by the checksum line and an empty line.
        QCOMPARE(rig.Log().at(rig.Log().size() - 3), QStringLiteral("File Verify Completed"));
    }
};

CARTLOOM_TEST_MAIN(WriteVerifyTest)
#include "write_verify_test.moc"
