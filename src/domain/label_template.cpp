/*
 * Builds the fixed vocabularies of five trades from two constant tables and looks words up in
 * them. The first call that needs a template turns each table column into one LabelTemplate, and
 * later calls share that list. Lookups by id search the list, and a word the template lacks comes
 * from the café one, so the café column has to be complete.
 */
#include "domain/label_template.h"

namespace {

// Numbers both the rows of `heads` and the columns of `words`, so the two tables and this enum
// must keep one order. columnCount has to stay last, as it sizes both.
enum Column {
    cafeColumn,
    clothingColumn,
    retailColumn,
    restaurantColumn,
    salonColumn,
    columnCount
};

struct TemplateHead
{
    QStringView id;
    QStringView name;
};

constexpr TemplateHead heads[columnCount] = {
    {u"cafe", u"Quán cà phê"},
    {u"clothing", u"Cửa hàng quần áo"},
    {u"retail", u"Cửa hàng tạp hóa"},
    {u"restaurant", u"Nhà hàng"},
    {u"salon", u"Tiệm tóc / spa"},
};

// One row per LabelKey, in key order; an empty cell takes the café word.
constexpr QStringView words[labelKeyCount][columnCount] = {
    {u"Thực đơn", u"Danh mục sản phẩm", u"Danh mục hàng", {}, u"Bảng dịch vụ"},
    {u"Món", u"Sản phẩm", u"Mặt hàng", {}, u"Dịch vụ"},
    {u"Nhóm món", u"Nhóm hàng", u"Nhóm hàng", {}, u"Nhóm dịch vụ"},
    {u"Bàn", u"Quầy", u"Quầy", {}, u"Ghế / phòng"},
    {u"Thêm món", u"Thêm hàng", u"Thêm hàng", {}, u"Thêm dịch vụ"},
    {u"In order", u"In phiếu xuất", u"In phiếu xuất", {}, u"In phiếu thực hiện"},
    {u"Bếp / pha chế", u"Kho / đóng gói", u"Kho", u"Bếp", u"Thợ thực hiện"},
    {u"bếp", u"kho", u"kho", {}, u"thợ"},
    {u"order", u"phiếu xuất", u"phiếu xuất", {}, u"phiếu thực hiện"},
    {u"pha chế / bếp", u"kho / đóng gói", u"kho", u"bếp", u"thợ thực hiện"},
    {u"ORDER PHA CHẾ", u"PHIẾU XUẤT HÀNG", u"PHIẾU XUẤT HÀNG", u"ORDER BẾP", u"PHIẾU THỰC HIỆN"},
    {u"ORDER BỔ SUNG", u"PHIẾU XUẤT BỔ SUNG", u"PHIẾU XUẤT BỔ SUNG", {}, u"PHIẾU BỔ SUNG"},
    {u"Order pha chế", u"Phiếu xuất hàng", u"Phiếu xuất hàng", u"Order bếp", u"Phiếu thực hiện"},
    {u"Tùy chọn", u"Kích cỡ / màu", u"Quy cách", {}, u"Gói / phụ thu"},
    {u"size, topping", u"size S, M, L, màu", u"chai, thùng, lốc", {}, u"gói, phụ thu"},
    {u"Nguyên liệu", u"Hàng tồn", u"Hàng tồn", {}, u"Vật tư"},
    {u"Công thức", u"Bộ sản phẩm", u"Quy đổi", {}, u"Định mức vật tư"},
    {u"Bàn 6", u"Quầy 2", u"Quầy 2", {}, u"Phòng 2"},
    {u"Món & Thực đơn", u"Sản phẩm", u"Mặt hàng", {}, u"Dịch vụ"},
    {u"Bàn & Ca làm việc", u"Quầy & Ca làm việc", u"Quầy & Ca làm việc", {},
        u"Ghế / phòng & Ca làm việc"},
};

} // namespace

LabelTemplate::LabelTemplate(QString id, QString name, QMap<LabelKey, QString> ownWords)
    : id_(std::move(id))
    , name_(std::move(name))
    , ownWords_(std::move(ownWords))
{ }

QString LabelTemplate::word(LabelKey key) const
{
    const auto own = ownWords_.constFind(key);
    // Restaurant leaves the first key's cell empty, so it gets the café's "Thực đơn". A key
    // missing from the café too would give an empty string.
    return own != ownWords_.cend() ? *own : cafe().ownWords_.value(key);
}

const QList<LabelTemplate> &LabelTemplate::all()
{
    // Built once, on first use, with the thread-safe initialisation of a local static. The lambda
    // must not call cafe(), which would re-enter all() before the list exists.
    static const QList<LabelTemplate> templates = [] {
        QList<LabelTemplate> built;
        for (int column = 0; column < columnCount; ++column) {
            QMap<LabelKey, QString> own;
            for (LabelKey key : allLabelKeys) {
                const QStringView word = words[static_cast<int>(key)][column];
                // Leaving empty cells out of the map is what makes word() fall back for them.
                if (!word.isEmpty())
                    own.insert(key, word.toString());
            }
            built.append(LabelTemplate(
                heads[column].id.toString(), heads[column].name.toString(), std::move(own)));
        }
        return built;
    }();
    return templates;
}

const LabelTemplate &LabelTemplate::cafe()
{
    // The column number works as an index because all() appends the templates in column order.
    return all().at(cafeColumn);
}

const LabelTemplate *LabelTemplate::tryById(QStringView id)
{
    for (const LabelTemplate &candidate : all()) {
        // A match is returned as a pointer into the static list, so the caller must not delete it.
        if (candidate.id_ == id)
            return &candidate;
    }
    return nullptr;
}

const LabelTemplate &LabelTemplate::byId(QStringView id)
{
    const LabelTemplate *found = tryById(id);
    return found ? *found : cafe();
}
