/*
 * Checks the printed recovery sheet by reading it back with poppler's command line tools. One
 * test, run for both kinds of code, builds the PDF in memory, saves it and compares its text, page
 * count, paper size and title; the other paints the same sheet on a QPrinter. Both need pdftotext,
 * and the first needs pdfinfo as well. A tool that fails gives an empty text, so the content
 * checks fail rather than being skipped.
 */
#include "features/auth/recovery_print.h"
#include "widget_test_support.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kCode = QStringLiteral("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ");

// The date is fixed so that the text is predictable: 5 March 2026 must print day first, as
// 05/03/2026.
RecoverySheet sheetOf(RecoveryKind kind)
{
    return {kCode, kind, QStringLiteral("Quán Mộc"), QDateTime(QDate(2026, 3, 5), QTime(21, 40))};
}

// A poppler tool's output for the PDF at `path` (pdftotext writes to "-", standard output).
QString runPoppler(const QString &tool, const QString &path)
{
    // Asks for UTF-8 output, because the result is decoded as UTF-8 below and the sheet's text is
    // Vietnamese.
    QStringList arguments {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path};
    // Without the "-" pdftotext would write a text file beside the PDF and standard output would
    // stay empty.
    if (tool == QStringLiteral("pdftotext"))
        arguments << QStringLiteral("-");
    QProcess process;
    process.start(tool, arguments);
    // A tool that is not installed, takes longer than 20 seconds or exits with an error gives an
    // empty string.
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftotext breaks lines where the sheet wraps them; joining on spaces reads like the sentence.
QString flatten(QString text)
{
    // simplified() also trims the ends and turns each run of whitespace into one space, so the
    // form feed pdftotext puts after a page goes too.
    return text.replace(u'\n', u' ').simplified();
}

// The sheet is written to disk here only so that the poppler tools can read it back; the
// code is a made-up one. With KORVANE_SCREENSHOT_DIR set it is kept there for a look.
QString savedPdf(const QTemporaryDir &dir, const QByteArray &pdf, const QString &name)
{
    const QString kept = qEnvironmentVariable("KORVANE_SCREENSHOT_DIR");
    // The kept folder has to exist already, because opening the file does not create it.
    const QString path = QDir(kept.isEmpty() ? dir.path() : kept).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is closed, and so flushed, when `file` goes out of scope, before a tool opens the
    // returned path.
    file.write(pdf);
    return path;
}

// One kind of sheet with the words expected on it. The bullets are listed in the order in which
// they must appear.
struct SheetCase
{
    RecoveryKind kind;
    QString title;
    QStringList bullets;
};

// Serves as the test's name suffix and as the printed parameter. A further kind needs its own word
// here: anything but owner answers "backup", and googletest does not accept two equal names in one
// suite.
const char *kindName(RecoveryKind kind)
{
    return kind == RecoveryKind::owner ? "owner" : "backup";
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SheetCase.
void PrintTo(const SheetCase &c, std::ostream *out)
{
    *out << kindName(c.kind);
}

class RecoverySheetPdf : public ::testing::TestWithParam<SheetCase>
{
protected:
    void SetUp() override { ensureThemed(); }
    QTemporaryDir dir;
};

} // namespace

TEST_P(RecoverySheetPdf, HoldsTheTitleShopLineCodeAndBulletsInOrder)
{
    const SheetCase &sheetCase = GetParam();
    const QByteArray pdf = buildRecoveryCodePdf(sheetOf(sheetCase.kind));
    // Stops here on anything that is not a PDF, before the tools are run on it.
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QString path = savedPdf(dir, pdf,
        sheetCase.kind == RecoveryKind::owner ? QStringLiteral("recovery_sheet_owner.pdf")
                                              : QStringLiteral("recovery_sheet_backup.pdf"));

    const QString text = flatten(runPoppler(QStringLiteral("pdftotext"), path));
    QStringList expected {
        sheetCase.title, QStringLiteral("Quán Mộc · Korvane · tạo ngày 05/03/2026")};
    expected << sheetCase.bullets;
    // Each part is searched from where the previous one was found, which is what checks the order.
    // A missing part gives -1 and qMax keeps the old place: after a find at 40, a miss leaves 40,
    // and the following parts are still checked from there.
    qsizetype from = 0;
    for (const QString &part : expected) {
        const qsizetype at = text.indexOf(part, from);
        EXPECT_GE(at, 0) << part.toStdString() << "\nin: " << text.toStdString();
        from = qMax(from, at);
    }
    // pdftotext joins a line that ends in a hyphen to the next one without it.
    QString bare = text;
    // The same characters are taken out of the expected code, so a wrap inside the code makes no
    // difference.
    bare.remove(u' ').remove(u'-');
    EXPECT_TRUE(bare.contains(QString(kCode).remove(u'-'))) << text.toStdString();

    const QString info = runPoppler(QStringLiteral("pdfinfo"), path);
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           1"))) << info.toStdString();
    // A5 is 148 x 210 mm, which is 419.5 x 595.3 points and is printed rounded.
    EXPECT_TRUE(info.contains(QStringLiteral("420 x 595 pts (A5)"))) << info.toStdString();
    // pdfinfo reads the document's properties, not its page text, so the title must be set there
    // as well.
    EXPECT_TRUE(info.contains(sheetCase.title)) << info.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, RecoverySheetPdf,
    ::testing::Values(
        SheetCase {RecoveryKind::owner, QStringLiteral("Mã khôi phục tài khoản Chủ"),
            {QStringLiteral("Dùng khi quên PIN của Chủ: màn hình đăng nhập → \"Chủ quên PIN?\"."),
                QStringLiteral("Mã chỉ dùng được MỘT lần; dùng xong ứng dụng cấp mã mới."),
                QStringLiteral("Ai có tờ giấy này đều đặt lại được PIN của Chủ: hãy cất nơi an "
                               "toàn, không chụp ảnh, không gửi qua mạng."),
                QStringLiteral("Tạo mã mới ở Cài đặt → Nhân viên và bảo mật sẽ làm mã này hết "
                               "hiệu lực.")}},
        SheetCase {RecoveryKind::backup, QStringLiteral("Mã khôi phục sao lưu"),
            {QStringLiteral("Dùng để MỞ các tệp sao lưu (.korvane) khi quên mật khẩu sao lưu: "
                            "Khôi phục → chọn tệp → \"Mã khôi phục\"."),
                QStringLiteral("Dùng được nhiều lần cho mọi bản sao lưu được tạo khi mã này còn "
                               "hiệu lực."),
                QStringLiteral("Ai có tờ giấy này VÀ có tệp sao lưu đều đọc được dữ liệu: cất "
                               "nơi an toàn, không chụp ảnh, không để chung với ổ USB sao lưu."),
                QStringLiteral("NẾU MẤT CẢ mật khẩu và mã này, các bản sao lưu mã hóa không thể "
                               "mở lại.")}}),
    [](const auto &info) { return std::string(kindName(info.param.kind)); });

TEST(RecoverySheetPrinter, PaintsTheSameSheetOnAPrinterWithTheA5Layout)
{
    ensureThemed();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    // Set before painting begins, as the painter takes its page area from the layout.
    printer.setPageLayout(recoverySheetLayout());
    ASSERT_TRUE(paintRecoverySheet(printer, sheetOf(RecoveryKind::owner)));

    // Read back from the printer rather than from the function, so that the layout it really
    // accepted is checked, with margins in points.
    const QPageLayout layout = printer.pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(layout.orientation(), QPageLayout::Portrait);
    EXPECT_EQ(layout.margins(QPageLayout::Point), QMarginsF(32, 32, 32, 32));
    const QString text = flatten(runPoppler(QStringLiteral("pdftotext"), printer.outputFileName()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Mã khôi phục tài khoản Chủ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("tạo ngày 05/03/2026")));
}
