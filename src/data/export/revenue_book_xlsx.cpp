/*
 * Fills the one-sheet revenue book S1a-HKD from a ledger of daily amounts and the shop's details.
 * The header is prepared from the shop profile, and a caller can ask which of its fields are still
 * blank; the builder does not refuse blank ones but prints dots for them. The sheet has a fixed
 * top of 13 rows, one row per ledger day, and then a total, a signature block, notes and a time
 * stamp whose rows are all counted from the total.
 */
#include "data/export/revenue_book_xlsx.h"

#include "data/export/export_file.h"
#include "data/export/xlsx_book.h"

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

// A blank business location falls back to the shop's address, so missingRevenueBookData() reports
// the location only when both are blank.
RevenueBookHeader revenueBookHeader(const ShopProfileData &profile)
{
    return {.shopName = profile.name,
        .address = profile.address,
        .taxCode = profile.taxCode,
        .businessLocation
        = isBlankShopField(profile.businessLocation) ? profile.address : profile.businessLocation,
        .ownerName = profile.ownerName,
        .transactionText = profile.ledgerTransactionText};
}

bool isBlankShopField(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Returns the labels of the blank fields, ready to display, in a fixed order; an empty list means
// none of these three is blank. Shop name and address are not checked on their own.
QStringList missingRevenueBookData(const RevenueBookHeader &header)
{
    QStringList missing;
    if (isBlankShopField(header.taxCode))
        missing.append(u"Mã số thuế"_s);
    if (isBlankShopField(header.ownerName))
        missing.append(u"Họ tên người đại diện"_s);
    if (isBlankShopField(header.businessLocation))
        missing.append(u"Địa điểm kinh doanh"_s);
    return missing;
}

// The builder gives these three notes the rows total + 12 to total + 14 and puts the time stamp at
// total + 15, so adding a note means moving the stamp and raising the row count it checks.
QStringList revenueBookNotes()
{
    return {
        u"Mẫu S1a dành cho nhóm hộ kinh doanh theo quy định của Thông tư; hộ thuộc nhóm bắt buộc "
        u"dùng mẫu sổ khác hoặc hóa đơn điện tử thì Korvane KHÔNG thay thế các nghĩa vụ đó."_s,
        u"Số liệu được lấy từ dữ liệu bán hàng nhập trong ứng dụng Korvane (đơn đã thanh toán, "
        u"sau giảm giá, theo ngày tạo đơn). Chủ hộ/kế toán tự kiểm tra và chịu trách nhiệm."_s,
        u"Korvane là công cụ hỗ trợ lập sổ, không phải phần mềm kế toán hay hóa đơn điện tử. "
        u"Phiếu của ứng dụng là phiếu tạm tính, không phải hóa đơn."_s,
    };
}

namespace {

// Zero-based column numbers under their Excel letters, so A is 0 and H is 7.
enum Col { A = 0, B, C, D, E, F, G, H };

// Every style of the book; all cells are Times New Roman 12, vertically centred.
class BookFormats
{
public:
    explicit BookFormats(XlsxBook &book)
        : book_(book)
    { }

    enum Face { regular, bold, italic };

    // Each call adds a new format to the workbook, so the builder makes its styles once, before
    // the day loop, and reuses them. The horizontal and the vertical alignment are separate
    // settings, and the second call does not undo the first.
    lxw_format *make(Face face, uint8_t align, bool wrap = false, bool border = false,
        const char *numberFormat = nullptr)
    {
        lxw_format *f = book_.addFormat();
        xlsx::setFont(f, "Times New Roman", 12);
        if (face == bold)
            format_set_bold(f);
        if (face == italic)
            format_set_italic(f);
        format_set_align(f, align);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (wrap)
            format_set_text_wrap(f);
        if (border)
            format_set_border(f, LXW_BORDER_THIN);
        if (numberFormat)
            format_set_num_format(f, numberFormat);
        return f;
    }

private:
    XlsxBook &book_;
};

// A shop field as the book prints it: trimmed, or ten full stops when blank. The formula
// guard belongs to the whole cell it ends up in, not to the field.
QString orDots(const QString &text)
{
    return isBlankShopField(text) ? u".........."_s : text.trimmed();
}

// Pads to two digits: 5 gives 05, and 12 stays 12.
QString two(int n)
{
    return u"%1"_s.arg(n, 2, 10, QChar(u'0'));
}

} // namespace

QByteArray buildRevenueBookS1a(
    const RevenueLedgerS1a &ledger, const RevenueBookHeader &header, const QDateTime &now)
{
    using Fm = BookFormats;
    XlsxBook book(false);
    BookFormats formats(book);
    lxw_format *boldLeftWrap = formats.make(Fm::bold, LXW_ALIGN_LEFT, true);
    lxw_format *boldCentre = formats.make(Fm::bold, LXW_ALIGN_CENTER);
    lxw_format *italicCentre = formats.make(Fm::italic, LXW_ALIGN_CENTER);
    lxw_format *regularCentre = formats.make(Fm::regular, LXW_ALIGN_CENTER);
    lxw_format *italicRight = formats.make(Fm::italic, LXW_ALIGN_RIGHT);
    lxw_format *headCell = formats.make(Fm::bold, LXW_ALIGN_CENTER, false, true);
    lxw_format *dayDate = formats.make(Fm::regular, LXW_ALIGN_CENTER, false, true);
    lxw_format *dayText = formats.make(Fm::regular, LXW_ALIGN_LEFT, true, true);
    // The sections stand for positive, negative and zero amounts. A day of -1500 shows as -1,500,
    // while the total's format shows it in brackets as (1,500).
    lxw_format *dayAmount
        = formats.make(Fm::regular, LXW_ALIGN_RIGHT, false, true, "#,##0;-#,##0;0");
    lxw_format *totalBlank = formats.make(Fm::regular, LXW_ALIGN_LEFT, false, true);
    lxw_format *totalLabel = formats.make(Fm::bold, LXW_ALIGN_LEFT, false, true);
    lxw_format *totalAmount
        = formats.make(Fm::bold, LXW_ALIGN_RIGHT, false, true, "#,##0;(#,##0);0");
    lxw_format *boldLeft = formats.make(Fm::bold, LXW_ALIGN_LEFT);
    lxw_format *italicLeftWrap = formats.make(Fm::italic, LXW_ALIGN_LEFT, true);

    const qint64 days = ledger.days().size();
    // Day rows start at row 14, right under the column letters. Three days take rows 14 to 16, the
    // total is row 17 and the stamp, the last row, is 32; with no days the total itself is row 14.
    const qint64 total = 14 + days; // 1-based row of the total
    XlsxBook::requireRows(u"S1a-HKD"_s, total + 15);
    lxw_worksheet *s = book.addSheet(u"S1a-HKD"_s);
    xlsx::columnWidth(s, A, 12.6);
    xlsx::columnWidth(s, B, 50.7);
    xlsx::columnWidth(s, C, 25.6);
    xlsx::columnWidth(s, H, 25.6);

    // Rows are 1-based here, as the layout names them.
    const auto merge = [&](qint64 row, int first, int last, const QString &text, lxw_format *f) {
        xlsx::merge(s, row - 1, first, row - 1, last, text, f);
    };
    // Every cell below that holds shop data is written through this guard, whole.
    const auto shopCell = [&](qint64 row, int first, int last, const QString &text, lxw_format *f) {
        merge(row, first, last, safeText(text), f);
    };
    // In rows 1 to 3 the shop's details take A to B and the form's details D to H. The ranges must
    // stay apart, since Excel does not allow merged cells to overlap.
    shopCell(1, A, B, u"HỘ, CÁ NHÂN KINH DOANH: "_s + orDots(header.shopName), boldLeftWrap);
    shopCell(2, A, B, u"Địa chỉ: "_s + orDots(header.address), boldLeftWrap);
    shopCell(3, A, B, u"Mã số thuế: "_s + orDots(header.taxCode), boldLeftWrap);
    merge(1, D, H, u"Mẫu số S1a-HKD"_s, boldCentre);
    merge(2, D, H, u"(Kèm theo Thông tư số 152/2025/TT-BTC ngày 31"_s, italicCentre);
    merge(3, D, H, u"tháng 12 năm 2025 của Bộ trưởng Bộ Tài chính)"_s, italicCentre);
    merge(7, A, H, u"SỔ CHI TIẾT DOANH THU BÁN HÀNG HÓA, DỊCH VỤ"_s, boldCentre);
    shopCell(8, A, H, u"Địa điểm kinh doanh: "_s + orDots(header.businessLocation), regularCentre);
    merge(9, A, H,
        u"Kỳ kê khai: Từ ngày "_s + isoToDmy(ledger.from()) + u" Đến ngày "_s
            + isoToDmy(ledger.to()),
        regularCentre);
    // Calls made straight to the xlsx helpers take zero-based rows, unlike merge() and shopCell():
    // 10 here is row 11 of the sheet, and 11 below is row 12, the same row as the merged heading
    // beside it.
    xlsx::text(s, 10, H, u"Đơn vị tính: đồng"_s, italicRight);
    xlsx::text(s, 11, A, u"Ngày tháng"_s, headCell);
    merge(12, B, G, u"Giao dịch"_s, headCell);
    xlsx::text(s, 11, H, u"Số tiền"_s, headCell);
    xlsx::text(s, 12, A, u"A"_s, headCell);
    merge(13, B, G, u"B"_s, headCell);
    xlsx::number(s, 12, H, 1, headCell);

    for (qint64 i = 0; i < days; ++i) {
        const LedgerDay &day = ledger.days().at(i);
        const qint64 row = 14 + i;
        xlsx::text(s, row - 1, A, isoToDmy(day.date), dayDate);
        // The same transaction text is repeated for each day; unlike the header fields it is not
        // replaced by dots when blank.
        shopCell(row, B, G, header.transactionText, dayText);
        xlsx::number(s, row - 1, H, double(day.amountVnd), dayAmount);
    }
    // Written without a value so that the empty cell still carries the border of the total row.
    xlsx::blank(s, total - 1, A, totalBlank);
    merge(total, B, G, u"Tổng cộng"_s, totalLabel);
    xlsx::number(s, total - 1, H, double(ledger.totalVnd()), totalAmount);

    merge(total + 2, C, F, u"Ngày.....tháng.....năm....."_s, italicCentre);
    merge(total + 3, C, F, u"NGƯỜI ĐẠI DIỆN HỘ KINH DOANH/"_s, boldCentre);
    merge(total + 4, C, F, u"CÁ NHÂN KINH DOANH"_s, boldCentre);
    merge(total + 5, C, F, u"(Ký, họ tên, đóng dấu)"_s, italicCentre);
    // Rows total + 6 to total + 8 stay empty between the signing line and the owner's name.
    shopCell(total + 9, C, F, orDots(header.ownerName), boldCentre);
    merge(total + 11, A, H, u"Lưu ý của ứng dụng Korvane:"_s, boldLeft);
    const QStringList notes = revenueBookNotes();
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const qint64 row = total + 12 + i;
        // Excel does not fit row heights to wrapped text in merged cells, so the height is set by
        // hand.
        xlsx::rowHeight(s, row - 1, 33);
        merge(row, A, H, u"• "_s + notes.at(i), italicLeftWrap);
    }
    // Day, month, hour and minute are padded to two digits, so 9:07 prints as 09:07. The time is
    // used as passed in, with no zone conversion.
    const QString stamp = two(now.date().day()) + u'/' + two(now.date().month()) + u'/'
        + QString::number(now.date().year()) + u' ' + two(now.time().hour()) + u':'
        + two(now.time().minute());
    merge(total + 15, A, H, u"Xuất từ Korvane lúc "_s + stamp + u'.', italicLeftWrap);
    return book.bytes();
}
