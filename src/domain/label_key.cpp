#include "domain/label_key.h"

#include <QStringView>

namespace {

struct KeyText
{
    QStringView name;
    QStringView caption;
};

// In LabelKey order.
constexpr KeyText keyTexts[] = {
    {u"menu", u"Tên trang quản lý hàng"},
    {u"product", u"Tên sản phẩm bán"},
    {u"category", u"Nhóm sản phẩm"},
    {u"table", u"Vị trí phục vụ (bàn)"},
    {u"addItem", u"Nút thêm sản phẩm vào đơn"},
    {u"kitchenTicket", u"Nút in phiếu cho nơi thực hiện"},
    {u"kitchen", u"Nơi thực hiện (tên đầy đủ)"},
    {u"kitchenShort", u"Nơi thực hiện (nói gọn, chữ thường)"},
    {u"ticket", u"Tên phiếu gửi nơi thực hiện (chữ thường)"},
    {u"kitchenWho", u"Người nhận phiếu (chữ thường)"},
    {u"kitchenTitle", u"Tiêu đề phiếu gửi nơi thực hiện (IN HOA)"},
    {u"kitchenSupplement", u"Tiêu đề phiếu bổ sung (IN HOA)"},
    {u"kitchenDocName", u"Tên tệp/phiếu gửi nơi thực hiện"},
    {u"option", u"Tùy chọn của sản phẩm"},
    {u"optionHint", u"Ví dụ tùy chọn"},
    {u"ingredient", u"Hàng trong kho"},
    {u"recipe", u"Định lượng hàng trong kho"},
    {u"tableExample", u"Ví dụ tên vị trí"},
    {u"reportProductsTab", u"Thẻ báo cáo sản phẩm"},
    {u"reportTablesTab", u"Thẻ báo cáo vị trí và ca"},
};

static_assert(std::size(keyTexts) == labelKeyCount);

} // namespace

QString labelKeyName(LabelKey key)
{
    return keyTexts[static_cast<int>(key)].name.toString();
}

QString labelKeyCaption(LabelKey key)
{
    return keyTexts[static_cast<int>(key)].caption.toString();
}
