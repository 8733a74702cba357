#include "data/import/menu_workbook.h"

#include "data/import/xlsx_reader.h"
#include "support/workbook_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString unreadable = u"Không đọc được tệp. Hãy chọn tệp Excel .xlsx hợp lệ."_s;
const QVariant none;

const QVariantList header = {u"Nhóm"_s, u"Tên món"_s, u"Size"_s, u"Đơn giá"_s};

MenuImportPlan parse(const SheetRows &rows, const LabelSet &labels = LabelSet::cafe())
{
    return parseMenuWorkbook(writeWorkbook({{u"Menu"_s, rows}}), labels);
}

QString refusal(const QByteArray &bytes, const LabelSet &labels = LabelSet::cafe())
{
    try {
        parseMenuWorkbook(bytes, labels);
    } catch (const MenuImportException &e) {
        return e.message();
    }
    return u"(read)"_s;
}

// "Group/Product/size=price" for each variant, in plan order.
QStringList flat(const MenuImportPlan &plan)
{
    QStringList out;
    for (const ImportCategory &c : plan.categories) {
        for (const ImportProduct &p : c.products) {
            for (const ImportVariant &v : p.variants)
                out.append(c.name + u'/' + p.name + u'/' + v.size + u'=' + QString::number(v.priceVnd));
        }
    }
    return out;
}

// One price cell per row, a case each: the price it loads (-1: skipped) and the warning its
// row gets (empty: none), after "Dòng n (name): ".
struct PriceCell
{
    QVariant cell;
    qint64 price;
    QString warning;
};

MenuImportPlan expectPriceCells(const QList<PriceCell> &cases)
{
    SheetRows rows = {{u"Nhóm"_s, u"Tên hàng"_s, u"Giá"_s}};
    for (const PriceCell &c : cases)
        rows.append({u"Tạp hóa"_s, u"Hàng %1"_s.arg(rows.size() + 1), c.cell});
    const MenuImportPlan plan = parse(rows);
    QHash<QString, qint64> read;
    for (const ImportProduct &p : plan.categories.value(0).products)
        read.insert(p.name, p.variants.first().priceVnd);
    QStringList expected;
    for (int i = 0; i < cases.size(); ++i) {
        const QString name = u"Hàng %1"_s.arg(i + 2);
        EXPECT_EQ(read.value(name, -1), cases[i].price) << cases[i].cell.toString().toStdString();
        if (!cases[i].warning.isEmpty())
            expected.append(u"Dòng %1 (%2): "_s.arg(i + 2).arg(name) + cases[i].warning);
    }
    EXPECT_EQ(plan.warnings, expected);
    return plan;
}

TEST(MenuWorkbookTest, ReadsGroupsProductsSizesAndWarnsInRowOrder)
{
    const MenuImportPlan plan = parse({
        {u"Bảng giá quán"_s},
        header,
        {u"Cà phê"_s, u"Đen đá"_s, u"S"_s, 25000},
        {u"Cà phê"_s, u"Đen đá"_s, u"M"_s, 29000},
        {u"CÀ PHÊ"_s, u"ĐEN ĐÁ"_s, u"m"_s, 29000}, // a full duplicate, merged by case
        {},
        {none, none, u"L"_s}, // a size alone is silent
        {u"Trà"_s, none, none, 20000},
        {u"Trà"_s, u"Trà đào"_s, none, u"giá?"_s},
        {u"Trà"_s, u"Trà đào"_s, none, 30000},
        {u"Trà"_s, u"Trà  đào"_s, none, 31000}, // inner spaces differ: another product
        {u"Trà"_s, u"Trà đào"_s, none, 32000},
        {u"Cà phê"_s, u"Đen đá"_s, u"S"_s, 26000},
        {u"  Trà "_s, u"Tra dao"_s, none, 30000}, // no accent folding
        {u"Trà"_s, u"Trà đào"_s, none, 30000},
    });
    EXPECT_EQ(flat(plan), (QStringList {u"Cà phê/Đen đá/S=25000"_s, u"Cà phê/Đen đá/M=29000"_s,
                              u"Trà/Trà đào/=30000"_s, u"Trà/Trà  đào/=31000"_s, u"Trà/Tra dao/=30000"_s}));
    EXPECT_EQ(plan.warnings,
        (QStringList {
            u"Dòng 8: thiếu nhóm hoặc tên món, đã bỏ qua."_s,
            u"Dòng 9 (Trà đào): giá không hợp lệ, đã bỏ qua."_s,
            u"Dòng 12: \"Trà đào\" trùng nhưng khác giá (30000 và 32000), giữ giá đầu tiên."_s,
            u"Dòng 13: \"Đen đá\" size S trùng nhưng khác giá (25000 và 26000), giữ giá đầu tiên."_s,
            u"Đã bỏ qua 2 dòng trùng lặp hoàn toàn."_s,
        }));
    EXPECT_EQ(plan.productCount(), 4);
    EXPECT_EQ(plan.variantCount(), 5);
}

TEST(MenuWorkbookTest, PricesFromNumbersAndTexts)
{
    const QList<std::pair<QVariant, qint64>> cases = {
        {u"25.000"_s, 25000}, {u"25,000"_s, 25000}, {u"25.000 ₫"_s, 25000}, {u"25000đ"_s, 25000},
        {u"25k"_s, 25000}, {u"-3.000"_s, -1}, {u"123456789012"_s, 123456789012},
        {0, 0}, {12500.5, -1}, {12499.4, -1}, {1e15, 1000000000000000},
        {25000 * 1.1, 27500}, // a formula's float noise is no fraction of a đồng
        {u"1234567890123"_s, -1}, {-1, -1}, {-0.6, -1}, {u"không"_s, -1}, {none, -1},
    };
    SheetRows rows = {{u"Nhóm"_s, u"Tên"_s, u"Giá"_s}};
    for (const auto &[cell, price] : cases)
        rows.append({u"G"_s, u"P%1"_s.arg(rows.size() + 1), cell});
    const MenuImportPlan plan = parse(rows);
    QHash<QString, qint64> read;
    for (const ImportProduct &p : plan.categories.value(0).products)
        read.insert(p.name, p.variants.first().priceVnd);
    for (int i = 0; i < cases.size(); ++i) {
        const QString name = u"P%1"_s.arg(i + 2);
        EXPECT_EQ(read.value(name, -1), cases[i].second) << cases[i].first.toString().toStdString();
    }
    // Eight prices refused, and the price 0 named as under 1.000 ₫.
    EXPECT_EQ(plan.warnings.size(), 9);
}

TEST(MenuWorkbookTest, PricesReadAsTheAmountFieldsReadThemAndLowOnesAreNamed)
{
    // A grocery's sheet as written by hand: thousands with "k", a number of thousands with a
    // fraction (skipped, never rounded), plain prices, and a real price under 1.000 ₫ (a bag).
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"bang_gia.xlsx"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writeWorkbook({{u"Hàng"_s,
            {{u"Nhóm"_s, u"Tên hàng"_s, u"Giá bán"_s},
                {u"Sữa"_s, u"Sữa tươi"_s, u"15k"_s},
                {u"Sữa"_s, u"Sữa chua"_s, u"8K"_s},
                {u"Bánh"_s, u"Bánh quy"_s, 8.5},
                {u"Bánh"_s, u"Bánh mì"_s, u"12.000 ₫"_s},
                {u"Khác"_s, u"Túi nilon"_s, 500},
                {u"Khác"_s, u"Kẹo"_s, u"2 k"_s},
                {u"Khác"_s, u"Nước"_s, 10000}}}}));
    }
    const MenuImportPlan plan = parseMenuWorkbookFile(path, LabelSet::fromTemplate(u"retail"));
    EXPECT_EQ(flat(plan),
        (QStringList {u"Sữa/Sữa tươi/=15000"_s, u"Sữa/Sữa chua/=8000"_s, u"Bánh/Bánh mì/=12000"_s, u"Khác/Túi nilon/=500"_s, u"Khác/Kẹo/=2000"_s,
            u"Khác/Nước/=10000"_s}));
    EXPECT_EQ(plan.warnings,
        (QStringList {
            u"Dòng 4 (Bánh quy): giá \"8.5\" có phần lẻ, không phải số đồng nguyên, đã bỏ qua."_s,
            u"Dòng 6 (Túi nilon): giá \"500\" được hiểu là 500\u00A0₫, dưới 1.000\u00A0₫."_s,
        }));
    EXPECT_EQ(plan.lowPriceCount(), 1);
}

// A grocery writes what a kilogram or a pack costs: the amount before the unit loads, never
// a thousand times over, and every such row is named with its unit. A cell with no digit at
// all is an invalid price, not one read several ways.
TEST(MenuWorkbookTest, PricesForAUnitLoadTheAmountBeforeItAndAreNamed)
{
    const QString nb = u"\u00A0"_s;
    const QList<PriceCell> cases = {
        {u"28.000đ/kg"_s, 28000, u"giá theo đơn vị: 28.000"_s + nb + u"₫/kg, được nạp là 28.000"_s + nb + u"₫."_s},
        {u"15.000/kg"_s, 15000, u"giá theo đơn vị: 15.000"_s + nb + u"₫/kg, được nạp là 15.000"_s + nb + u"₫."_s},
        {u"25k/kg"_s, 25000, u"giá theo đơn vị: 25.000"_s + nb + u"₫/kg, được nạp là 25.000"_s + nb + u"₫."_s},
        {u"8.000 đ / 1 kg"_s, 8000, u"giá theo đơn vị: 8.000"_s + nb + u"₫/1 kg, được nạp là 8.000"_s + nb + u"₫."_s},
        {u"45.000đ (1kg)"_s, 45000, u"giá theo đơn vị: 45.000"_s + nb + u"₫/1kg, được nạp là 45.000"_s + nb + u"₫."_s},
        {u"380.000đ/bình 12kg"_s, 380000, u"giá theo đơn vị: 380.000"_s + nb + u"₫/bình 12kg, được nạp là 380.000"_s + nb + u"₫."_s},
        {u"5.000đ/gói"_s, 5000, u"giá theo đơn vị: 5.000"_s + nb + u"₫/gói, được nạp là 5.000"_s + nb + u"₫."_s},
        {u"12.000 VND"_s, 12000, {}},
        {u"8,5k"_s, 8500, {}},
        {u"1.500k"_s, 1500000, {}},
        {u"25.000 kg"_s, -1, u"không hiểu cách viết giá \"25.000 kg\", đã bỏ qua."_s},
        {u"."_s, -1, u"giá không hợp lệ, đã bỏ qua."_s},
    };
    const MenuImportPlan plan = expectPriceCells(cases);
    EXPECT_EQ(plan.unitPriceCount, 7);
}

// A price list's cells as grocers write them: a number before the price, two amounts, or a note
// beside it. None is glued onto the price or called its unit: the unclear ones skip their row
// with the warning that names them, a note loads the price and is named as the row's note.
TEST(MenuWorkbookTest, ANumberBeforeAPriceTwoAmountsOrANoteAreNamedNeverGlued)
{
    const QString nb = u"\u00A0"_s;
    const auto unclear = [](const QString &text) {
        return u"giá \""_s + text + u"\" đọc được nhiều cách, đã bỏ qua."_s;
    };
    const QList<PriceCell> cases = {
        {u"Size 2 35.000"_s, -1, unclear(u"Size 2 35.000"_s)},
        {u"Ly 1 25.000"_s, -1, unclear(u"Ly 1 25.000"_s)},
        {u"Set 3 120k"_s, -1, unclear(u"Set 3 120k"_s)},
        {u"Loại 1 45.000đ/kg"_s, -1, unclear(u"Loại 1 45.000đ/kg"_s)},
        {u"KM 9.000 (giá gốc 10.000)"_s, -1, unclear(u"KM 9.000 (giá gốc 10.00…"_s)},
        {u"1 250 000"_s, 1250000, {}},
        {u"55.000\n(KM tặng ly)"_s, 55000,
            u"ghi chú \"KM tặng ly\" bên cạnh giá, giá được nạp là 55.000"_s + nb + u"₫."_s},
        {u"22.000 (chưa VAT)"_s, 22000,
            u"ghi chú \"chưa VAT\" bên cạnh giá, giá được nạp là 22.000"_s + nb + u"₫."_s},
    };
    const MenuImportPlan plan = expectPriceCells(cases);
    EXPECT_EQ(plan.unitPriceCount, 0);
}

// A price cell that is not one amount of whole đồng skips its row with the reason named, never
// loads another price: a minus (a discount, a voucher, a deposit returned; as text with a blank
// or the typographic sign, or as a number), two sizes' prices after a slash (a count with its
// unit after the slash stays a unit), a number of thousands with a fraction (8.5 meant as
// 8.500, never 9 ₫), and a writing the reader does not understand, told apart from one that
// reads two ways.
TEST(MenuWorkbookTest, APriceThatIsNotOneWholeAmountSkipsItsRowWithItsReason)
{
    const auto negative = [](const QString &shown) { return u"giá \""_s + shown + u"\" là số âm"_s; };
    const auto several = [](const QString &shown) {
        return u"giá \""_s + shown + u"\" đọc được nhiều cách"_s;
    };
    const auto fraction = [](const QString &shown) {
        return u"giá \""_s + shown + u"\" có phần lẻ, không phải số đồng nguyên"_s;
    };
    const auto unknown = [](const QString &shown) {
        return u"không hiểu cách viết giá \""_s + shown + u"\""_s;
    };
    const QString nb = u"\u00A0"_s;
    const QList<std::pair<QVariant, QString>> skipped = {
        {u"-10.000"_s, negative(u"-10.000"_s)},
        {u"- 20.000"_s, negative(u"- 20.000"_s)},
        {u"\u221230.000"_s, negative(u"\u221230.000"_s)},
        {u"Giảm -5k"_s, negative(u"Giảm -5k"_s)},
        {-5000, negative(u"-5000"_s)},
        {-0.5, negative(u"-0.5"_s)},
        {u"29.000/35.000"_s, several(u"29.000/35.000"_s)},
        {u"30k/35k"_s, several(u"30k/35k"_s)},
        {u"29.000đ/35.000đ"_s, several(u"29.000đ/35.000đ"_s)},
        {u"M 29.000 / L 35.000"_s, several(u"M 29.000 / L 35.000"_s)},
        {u"2 35.000"_s, several(u"2 35.000"_s)},
        {8.5, fraction(u"8.5"_s)},
        {0.5, fraction(u"0.5"_s)},
        {12500.5, fraction(u"12500.5"_s)},
        {u"1tr2"_s, unknown(u"1tr2"_s)},
        {u"1,2tr"_s, unknown(u"1,2tr"_s)},
        {u"12.5"_s, unknown(u"12.5"_s)},
        {u"25k5"_s, unknown(u"25k5"_s)},
    };
    QList<PriceCell> cases;
    for (const auto &[cell, reason] : skipped)
        cases.append({cell, -1, reason + u", đã bỏ qua."_s});
    cases.append({u"10.000"_s, 10000, {}});
    cases.append({12000.0, 12000, {}});
    cases.append({u"15.000/100g"_s, 15000,
        u"giá theo đơn vị: 15.000"_s + nb + u"₫/100g, được nạp là 15.000"_s + nb + u"₫."_s});
    expectPriceCells(cases);
}

// A grocer's list holds the purchase price beside the selling one: the column that says it
// sells is read and named in the plan, whatever its place; a list where no price column, or
// more than one, says so is refused with a sentence naming them, so none is sold at cost.
TEST(MenuWorkbookTest, TheSellingPriceColumnIsReadNeverTheCostPrice)
{
    const struct
    {
        QVariantList header;
        QString column; // the column read; empty: refused
        qint64 price;
    } cases[] = {
        {{u"STT"_s, u"Nhóm hàng"_s, u"Tên hàng"_s, u"ĐVT"_s, u"Giá nhập"_s, u"Giá bán lẻ"_s},
            u"Giá bán lẻ"_s, 9000},
        {{u"STT"_s, u"Nhóm hàng"_s, u"Tên hàng"_s, u"ĐVT"_s, u"Giá bán"_s, u"Giá vốn"_s},
            u"Giá bán"_s, 7200},
        {{u"STT"_s, u"Nhóm hàng"_s, u"Tên hàng"_s, u"ĐVT"_s, u"Đơn giá"_s, u"Ghi chú"_s},
            u"Đơn giá"_s, 7200},
        {{u"STT"_s, u"Nhóm hàng"_s, u"Tên hàng"_s, u"ĐVT"_s, u"Giá nhập"_s, u"Giá vốn"_s}, {}, 0},
        {{u"STT"_s, u"Nhóm hàng"_s, u"Tên hàng"_s, u"ĐVT"_s, u"Giá bán lẻ"_s, u"Giá bán sỉ"_s}, {},
            0},
    };
    for (const auto &c : cases) {
        const SheetRows rows = {c.header, {1, u"Sữa"_s, u"Sữa tươi"_s, u"hộp"_s, 7200, 9000}};
        const QByteArray bytes = writeWorkbook({{u"Hàng"_s, rows}});
        if (c.column.isEmpty()) {
            EXPECT_EQ(refusal(bytes),
                u"Tệp có nhiều cột giá (\""_s + c.header.at(4).toString() + u"\", \""_s
                    + c.header.at(5).toString()
                    + u"\") mà không rõ cột nào là giá bán, hãy chỉ để lại một cột giá bán rồi "
                      u"nạp lại."_s);
            continue;
        }
        const MenuImportPlan plan = parseMenuWorkbook(bytes, LabelSet::cafe());
        EXPECT_EQ(plan.priceColumn, c.column);
        EXPECT_EQ(flat(plan), QStringList {u"Sữa/Sữa tươi/="_s + QString::number(c.price)});
    }
}

TEST(MenuWorkbookTest, CellTextsOfNumbersInNameColumns)
{
    const MenuImportPlan plan = parse({{u"Nhóm"_s, u"Tên"_s, u"Giá"_s}, {7, 1.5, 10}, {7, 2.0, 10}});
    ASSERT_EQ(plan.categories.size(), 1);
    EXPECT_EQ(plan.categories[0].name, u"7"_s);
    EXPECT_EQ(plan.categories[0].products[0].name, u"1.5"_s);
    EXPECT_EQ(plan.categories[0].products[1].name, u"2"_s);
}

TEST(MenuWorkbookTest, HeaderColumnsAndPlaces)
{
    // The name column skips the cell taken as the group; columns may stand in any order.
    MenuImportPlan plan = parse({{u"Ghi chú"_s, u"Đơn giá (đ)"_s, u"Tên nhóm"_s, u"Tên món"_s,
                                     u"Quy cách"_s},
        {u"x"_s, 15000, u"Bánh"_s, u"Bánh mì"_s, u"Lớn"_s}});
    EXPECT_EQ(flat(plan), QStringList {u"Bánh/Bánh mì/Lớn=15000"_s});

    // Without a size column two rows of one product are one variant.
    plan = parse({{u"Nhóm"_s, u"Tên"_s, u"Giá"_s}, {u"A"_s, u"B"_s, 1000}, {u"A"_s, u"B"_s, 2000}});
    EXPECT_EQ(flat(plan), QStringList {u"A/B/=1000"_s});
    EXPECT_EQ(plan.warnings.size(), 1);

    // Row 30 is the last place for the header.
    SheetRows rows(29);
    rows.append({u"Nhóm"_s, u"Tên"_s, u"Giá"_s});
    rows.append({u"A"_s, u"B"_s, 5});
    EXPECT_EQ(flat(parse(rows)), QStringList {u"A/B/=5"_s});
    rows.prepend({});
    EXPECT_EQ(refusal(writeWorkbook({{u"Menu"_s, rows}})),
        u"Không tìm thấy bảng thực đơn. Cần có dòng tiêu đề gồm cột \"Nhóm\", \"Tên\" và \"Đơn giá\"."_s);
}

TEST(MenuWorkbookTest, SheetChoiceAndNotFoundMessages)
{
    const SheetRows cover = {{u"Quán Ba Lá"_s}, {u"Thực đơn mùa hè"_s}};
    const SheetRows menu = {{u"Nhóm"_s, u"Tên"_s, u"Giá"_s}, {u"A"_s, u"B"_s, 5}};
    const SheetRows empty = {{u"Nhóm"_s, u"Tên"_s, u"Giá"_s}};
    EXPECT_EQ(flat(parseMenuWorkbook(writeWorkbook({{u"Bìa"_s, cover}, {u"Menu"_s, menu}}),
                  LabelSet::cafe())),
        QStringList {u"A/B/=5"_s});
    // The first sheet with a header wins, even when it holds no product.
    EXPECT_TRUE(parseMenuWorkbook(writeWorkbook({{u"Trống"_s, empty}, {u"Menu"_s, menu}}),
        LabelSet::cafe())
                    .isEmpty());

    const QByteArray noHeader = writeWorkbook({{u"Bìa"_s, cover}});
    EXPECT_EQ(refusal(noHeader, LabelSet::fromTemplate(u"salon")),
        u"Không tìm thấy bảng dịch vụ. Cần có dòng tiêu đề gồm cột \"Nhóm\", \"Tên\" và \"Đơn giá\"."_s);
    EXPECT_EQ(refusal(noHeader, LabelSet::fromTemplate(u"cafe", {{LabelKey::menu, u"BẢNG MÓN"_s}})),
        u"Không tìm thấy bảng món. Cần có dòng tiêu đề gồm cột \"Nhóm\", \"Tên\" và \"Đơn giá\"."_s);
    EXPECT_EQ(refusal(noHeader, LabelSet::fromTemplate(u"retail")),
        u"Không tìm thấy bảng danh mục hàng. Cần có dòng tiêu đề gồm cột \"Nhóm\", \"Tên\" và \"Đơn giá\"."_s);
}

// A grocer's price list as a spreadsheet program saves it: a title merged across the columns,
// a header merged over two rows, each group written once in a cell merged beside its rows; a
// second sheet with the same header, and a third with none.
TEST(MenuWorkbookTest, MergedCellsGiveTheirValueToEveryCellTheyCoverAndLaterSheetsAreNamed)
{
    const SheetRows prices = {
        {u"BẢNG GIÁ TẠP HÓA"_s},
        {u"Nhóm"_s, u"Tên hàng"_s, u"Đơn giá"_s},
        {},
        {u"Gạo"_s, u"Gạo số 3"_s, 18000},
        {none, u"Gạo số 27"_s, 21000},
        {none, u"Nếp"_s, 30000},
        {u"Gia vị"_s, u"Nước mắm"_s, 35000},
        {none, u"Tiêu đen xay"_s, 12000},
    };
    const QList<MergedCells> blocks = {{0, 0, 0, 2}, {1, 0, 2, 0}, {1, 1, 2, 1}, {1, 2, 2, 2},
        {3, 0, 5, 0}, {6, 0, 7, 0}};
    SheetRows arrivals = {{u"Nhóm"_s, u"Tên hàng"_s, u"Đơn giá"_s}};
    for (int i = 1; i <= 13; ++i)
        arrivals.append({u"Bánh kẹo"_s, u"Kẹo số "_s + QString::number(i), 5000});
    const SheetRows notes = {{u"Giá có thể thay đổi theo mùa."_s}};
    const QByteArray bytes = writeMergedWorkbook({{u"Bảng giá"_s, prices, blocks},
        {u"Hàng mới về"_s, arrivals, {}}, {u"Ghi chú"_s, notes, {}}});

    const MenuImportPlan plan = parseMenuWorkbook(bytes, LabelSet::fromTemplate(u"retail"));
    EXPECT_EQ(flat(plan),
        (QStringList {u"Gạo/Gạo số 3/=18000"_s, u"Gạo/Gạo số 27/=21000"_s, u"Gạo/Nếp/=30000"_s,
            u"Gia vị/Nước mắm/=35000"_s, u"Gia vị/Tiêu đen xay/=12000"_s}));
    EXPECT_EQ(plan.warnings, QStringList());
    EXPECT_EQ(plan.sheetName, u"Bảng giá"_s);
    EXPECT_EQ(plan.unreadSheets, QStringList {u"Hàng mới về"_s});

    // A block is as many cells as it covers: one over the whole column is refused as a sheet
    // of that many cells would be.
    XlsxLimits limits;
    limits.cells = 1000;
    const QByteArray wide = writeMergedWorkbook({{u"Bảng giá"_s, prices, {{3, 0, 4000, 0}}}});
    EXPECT_EQ(flat(parseMenuWorkbook(wide, LabelSet::fromTemplate(u"retail"))).size(), 5);
    try {
        parseMenuWorkbook(wide, LabelSet::fromTemplate(u"retail"), limits);
        ADD_FAILURE() << "read past the cell limit";
    } catch (const MenuImportException &e) {
        EXPECT_EQ(e.message(), unreadable);
    }
}

TEST(MenuWorkbookTest, HandZippedSheets)
{
    // Inline strings, rich text with a phonetic run, missing row and cell references, a
    // formula read by its cached value, booleans; strict namespaces.
    const QByteArray strings = "<si><t>Nhóm</t></si><si><r><t>Tê</t></r><r><t>n</t></r>"
                               "<rPh><t>ten</t></rPh></si><si><t>Giá</t></si>";
    const QByteArray data
        = "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row>"
          "<row><c t=\"inlineStr\"><is><r><t>Cà </t></r><r><t xml:space=\"preserve\">phê</t></r></is></c>"
          "<c t=\"str\"><f>A1</f><v>Sữa đá</v></c><c><f>1+1</f><v>27000</v></c></row>"
          "<row r=\"5\"><c r=\"C5\"><v>3.0E4</v></c><c r=\"A5\" t=\"inlineStr\"><is><t>Cà phê</t></is></c>"
          "<c r=\"B5\" t=\"b\"><v>1</v></c></row>";
    for (const bool strict : {false, true}) {
        const MenuImportPlan plan = parseMenuWorkbook(handWorkbook(data, strings, strict), LabelSet::cafe());
        EXPECT_EQ(flat(plan), (QStringList {u"Cà phê/Sữa đá/=27000"_s, u"Cà phê/true/=30000"_s}))
            << strict;
    }
}

TEST(MenuWorkbookTest, UnreadableFiles)
{
    const QByteArray header = "<row><c t=\"inlineStr\"><is><t>Nhóm</t></is></c><c t=\"inlineStr\">"
                              "<is><t>Tên</t></is></c><c t=\"inlineStr\"><is><t>Giá</t></is></c></row>";
    QByteArray manyCells = header + "<row>";
    for (qint64 i = 0; i < XlsxWorkbook::kMaxCells; ++i)
        manyCells += "<c/>";
    manyCells += "</row>";
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"text", QByteArray("Nhóm,Tên,Giá\nA,B,1\n")},
        {"an OLE file", QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(4096, '\0')},
        {"a zip without a workbook", zipParts({{u"hello.txt"_s, "hello"}})},
        {"broken XML", handWorkbook(header + "<row><c>")},
        {"a shared string out of range", handWorkbook("<row><c t=\"s\"><v>3</v></c></row>")},
        {"an external entity", handWorkbook(header, "<si><t>&xxe;</t></si>")},
        {"a part inflating past the cap",
            handWorkbook(header + "<row><c t=\"inlineStr\"><is><t>"
                + QByteArray(XlsxWorkbook::kMaxPartBytes, 'a') + "</t></is></c></row>")},
        {"too many cells", handWorkbook(manyCells)},
    };
    for (const auto &[what, bytes] : cases)
        EXPECT_EQ(refusal(bytes), unreadable) << what;
    // The first lines of the same sheet read well.
    EXPECT_TRUE(parseMenuWorkbook(handWorkbook(header), LabelSet::cafe()).isEmpty());
}

// A workbook whose `sheets` sheets all point at one part holding `sheet`.
QByteArray sheetsSharingOnePart(int sheets, const QByteArray &sheet)
{
    QByteArray list;
    QByteArray rels;
    for (int i = 0; i < sheets; ++i) {
        const QByteArray id = "r" + QByteArray::number(i);
        list += "<sheet name=\"S" + QByteArray::number(i) + "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Target=\"worksheets/s.xml\"/>";
    }
    return zipParts({
        {u"xl/workbook.xml"_s, "<workbook xmlns:r=\"urn:r\"><sheets>" + list + "</sheets></workbook>"},
        {u"xl/_rels/workbook.xml.rels"_s, "<Relationships>" + rels + "</Relationships>"},
        {u"xl/worksheets/s.xml"_s, sheet},
    });
}

TEST(MenuWorkbookTest, SheetsAndInflatedBytesAreCappedPerWorkbook)
{
    // White space inflates a thousandfold: each sheet pointing at the part inflates it again.
    const QByteArray spaces = "<worksheet><sheetData>" + QByteArray(200 * 1024, ' ')
        + "</sheetData></worksheet>";
    const QByteArray tenSheets = sheetsSharingOnePart(10, spaces);
    EXPECT_LT(tenSheets.size(), 8 * 1024);
    XlsxLimits small;
    small.inflatedBytes = 1024 * 1024;
    const auto refusalUnder = [](const QByteArray &bytes, const XlsxLimits &limits) {
        try {
            parseMenuWorkbook(bytes, LabelSet::cafe(), limits);
        } catch (const MenuImportException &e) {
            return e.message();
        }
        return u"(read)"_s;
    };
    EXPECT_EQ(refusalUnder(tenSheets, small), unreadable);
    // Four passes stay under the total: the file is read and has no menu.
    EXPECT_TRUE(refusalUnder(sheetsSharingOnePart(4, spaces), small).startsWith(u"Không tìm thấy"_s));

    const QByteArray manySheets
        = sheetsSharingOnePart(XlsxLimits {}.sheets + 1, "<worksheet><sheetData/></worksheet>");
    EXPECT_EQ(refusal(manySheets), unreadable);
    EXPECT_TRUE(refusal(sheetsSharingOnePart(XlsxLimits {}.sheets, "<worksheet><sheetData/></worksheet>"))
                    .startsWith(u"Không tìm thấy"_s));
}

TEST(MenuWorkbookTest, ACancelledReadStopsWithoutCallingTheFileUnreadable)
{
    Cancellation closing;
    closing.cancel();
    const QByteArray bytes = writeWorkbook({{u"Menu"_s, {header, {u"Cà phê"_s, u"Đen"_s, none, 20000}}}});
    EXPECT_THROW(parseMenuWorkbook(bytes, LabelSet::cafe(), {}, closing), WorkCancelled);
    EXPECT_EQ(parseMenuWorkbook(bytes, LabelSet::cafe()).productCount(), 1);
}

TEST(MenuWorkbookTest, AFileIsMeasuredBeforeItIsRead)
{
    QTemporaryDir dir;
    const QString menu = dir.filePath(u"menu.xlsx"_s);
    {
        QFile file(menu);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writeWorkbook({{u"Menu"_s, {header, {u"Cà phê"_s, u"Đen"_s, none, 20000}}}}));
    }
    EXPECT_EQ(parseMenuWorkbookFile(menu, LabelSet::cafe()).productCount(), 1);

    // Gigabytes that take no room: refused by their size, never read.
    const QString huge = dir.filePath(u"huge.xlsx"_s);
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(4) * 1024 * 1024 * 1024));
    }
    for (const QString &path : {huge, dir.filePath(u"missing.xlsx"_s)}) {
        try {
            parseMenuWorkbookFile(path, LabelSet::cafe());
            ADD_FAILURE() << path.toStdString();
        } catch (const MenuImportException &e) {
            EXPECT_EQ(e.message(), unreadable);
        }
    }
}

TEST(MenuWorkbookTest, NamesLongerThanTheMenuHoldsAreFlaggedPerRow)
{
    const MenuImportPlan plan = parse({
        header,
        {QString(101, u'n'), u"A"_s, none, 1000},
        {u"G"_s, QString(151, u'p'), none, 1000},
        {u"G"_s, u"B"_s, QString(96, u's'), 1000},
        {QString(100, u'n'), QString(150, u'p'), QString(95, u's'), 1000},
    });
    EXPECT_EQ(plan.warnings,
        (QStringList {
            u"Dòng 2: tên nhóm dài hơn 100 ký tự, đã bỏ qua."_s,
            u"Dòng 3: tên món dài hơn 150 ký tự, đã bỏ qua."_s,
            u"Dòng 4: size dài hơn 95 ký tự, đã bỏ qua."_s,
        }));
    EXPECT_EQ(flat(plan),
        QStringList {QString(100, u'n') + u'/' + QString(150, u'p') + u'/' + QString(95, u's') + u"=1000"_s});
    // In the shop's words.
    EXPECT_EQ(parse({header, {u"G"_s, QString(151, u'p'), none, 1000}}, LabelSet::fromTemplate(u"retail")).warnings,
        QStringList {u"Dòng 2: tên mặt hàng dài hơn 150 ký tự, đã bỏ qua."_s});
}

TEST(MenuWorkbookTest, EntityExpansionStaysBounded)
{
    QByteArray dtd = "<!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\">";
    char prev = 'a';
    for (char name = 'b'; name <= 'j'; ++name) {
        dtd += QByteArray("<!ENTITY ") + name + " \"" + QByteArray("&") + prev + ";&" + prev + ";&" + prev
            + ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev + ";&" + prev
            + ";&" + prev + ";\">";
        prev = name;
    }
    dtd += "]>";
    const QByteArray sst = "<?xml version=\"1.0\"?>" + dtd
        + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&j;</t></si></sst>";
    EXPECT_EQ(refusal(zipParts({
                  {u"xl/workbook.xml"_s,
                      "<workbook xmlns:r=\"urn:r\"><sheets><sheet r:id=\"a\"/></sheets></workbook>"},
                  {u"xl/_rels/workbook.xml.rels"_s,
                      "<Relationships><Relationship Id=\"a\" Target=\"worksheets/s.xml\"/></Relationships>"},
                  {u"xl/worksheets/s.xml"_s, "<worksheet><sheetData/></worksheet>"},
                  {u"xl/sharedStrings.xml"_s, sst},
              })),
        unreadable);
}

} // namespace
