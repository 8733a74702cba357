/*
 * Holds the wording of the legal notice as a fixed list of title and body pairs, handed out by
 * reference. The list order is the reading order, since legalSectionsView walks it from front to
 * back and adds two labels for each entry. Some texts state how the program behaves, such as the 6
 * months for which the activity log is kept or the encryption of automatic backups, so a change to
 * that behaviour has to be matched here. Section 7 also quotes the name of an entry in the
 * settings, which must stay the same in both places.
 */
#include "features/disclaimer/legal_sections.h"

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference or pointers to its entries. Being const, it can be walked with a range-for without the
// copy that a shared, non-const QList could make. C++ guarantees that the first call builds it
// once even when threads race.
const QList<LegalSection> &legalSections()
{
    // Each entry gives the title first and the body second; both are QString, so swapping them
    // would still compile. The number is part of the title text, so inserting a section means
    // renumbering the later ones by hand. The compiler joins neighbouring literals with nothing
    // between them: each piece needs its own trailing space, as in "tạm tính " followed by "dùng".
    // The source line breaks do not show, and each body is one paragraph.
    static const QList<LegalSection> sections = {
        {QStringLiteral("1. Không phải hóa đơn / chứng từ thuế"),
            QStringLiteral(
                "Phiếu tính tiền, phiếu gửi bếp và báo cáo do ứng dụng tạo ra chỉ là phiếu tạm "
                "tính "
                "dùng cho quản lý nội bộ, không phải hóa đơn điện tử, hóa đơn giá trị gia tăng hay "
                "hóa đơn bán hàng, và không phải chứng từ kế toán hoặc chứng từ thuế hợp lệ theo "
                "pháp luật Việt Nam. Bạn tự chịu trách nhiệm về việc lập hóa đơn, kê khai thuế, kế "
                "toán và đăng ký kinh doanh.")},
        {QStringLiteral("2. Dữ liệu lưu trên thiết bị của bạn"),
            QStringLiteral(
                "Toàn bộ dữ liệu được lưu trên thiết bị này. Nhà phát triển không truy cập được dữ "
                "liệu và không thể khôi phục khi máy bị mất, ứng dụng bị gỡ hoặc bộ nhớ bị hỏng. "
                "Hãy sao lưu thường xuyên bằng chức năng xuất dữ liệu.")},
        {QStringLiteral("3. Độ chính xác và giới hạn trách nhiệm"),
            QStringLiteral(
                "Bạn cần kiểm tra giá, số lượng, giảm giá và tổng tiền trước khi thu tiền. Trong "
                "phạm vi pháp luật cho phép, nhà phát triển không chịu trách nhiệm về thiệt hại "
                "trực tiếp hay gián tiếp, mất doanh thu, mất dữ liệu hoặc tranh chấp với khách "
                "hàng "
                "hay cơ quan nhà nước phát sinh từ việc sử dụng hoặc không thể sử dụng ứng dụng.")},
        {QStringLiteral("4. Không thu thập dữ liệu"),
            QStringLiteral(
                "Ứng dụng hoạt động hoàn toàn ngoại tuyến: không có tài khoản trực tuyến, không "
                "quảng cáo, không phân tích hành vi và không gửi dữ liệu ra khỏi thiết bị. Dữ liệu "
                "chỉ rời thiết bị khi bạn xuất hoặc chia sẻ tệp, hoặc khi Chủ bật \"Sao lưu tự "
                "động\" vào một thư mục (bản sao lưu tự động luôn được mã hóa). Không nên nhập "
                "thông tin cá nhân của khách hàng vào các ô ghi chú.")},
        {QStringLiteral("5. Tài khoản nhân viên và nhật ký thao tác"),
            QStringLiteral(
                "Để phân quyền, ứng dụng lưu tên hiển thị, vai trò và mã PIN của nhân viên (chỉ ở "
                "dạng băm) cùng nhật ký thao tác (thời gian, tên người thao tác và các việc như "
                "đăng nhập, hủy đơn, xuất dữ liệu, sao lưu) trong 6 tháng. Chủ quán quyết định và "
                "chịu trách nhiệm về dữ liệu này (thông báo cho nhân viên, tuân thủ pháp luật về "
                "dữ liệu cá nhân); nhà phát triển không truy cập được. Mã PIN chỉ ngăn việc dùng "
                "sai quyền trên giao diện, không mã hóa dữ liệu. Tệp sao lưu chứa nhật ký thao tác "
                "kèm tên nhân viên, hãy cất giữ ở nơi an toàn.")},
        {QStringLiteral("6. Sổ doanh thu (mẫu S1a-HKD)"),
            QStringLiteral(
                "Chức năng xuất sổ doanh thu chỉ giúp lập sổ từ các đơn bán đã nhập. Ứng dụng "
                "không "
                "phải phần mềm kế toán, không xuất hóa đơn điện tử và không xác định hộ kinh doanh "
                "thuộc nhóm nào. Hộ kinh doanh cần mẫu sổ khác hoặc cần hóa đơn điện tử hãy dùng "
                "giải pháp khác. Bạn (hoặc kế toán của bạn) cần kiểm tra lại số liệu. Mã số thuế "
                "và tên người đại diện bạn nhập là dữ liệu cá nhân của bạn và chỉ lưu trên máy "
                "này.")},
        {QStringLiteral("7. Phần mềm bên thứ ba và nhãn hiệu"),
            QStringLiteral(
                "Ứng dụng sử dụng các thành phần mã nguồn mở (xem \"Giấy phép mã nguồn mở\" trong "
                "Cài đặt). Tên và nhãn hiệu của các bên khác thuộc về chủ sở hữu của chúng; các "
                "bên này không liên kết với ứng dụng và không bảo trợ cho ứng dụng.")},
        {QStringLiteral("8. Máy in và phần cứng"),
            QStringLiteral(
                "Khả năng tương thích với từng mẫu máy in không được bảo đảm. Hãy in thử "
                "trước khi dùng.")},
        {QStringLiteral("9. Pháp luật áp dụng"),
            QStringLiteral("Điều khoản này được hiểu và giải thích theo pháp luật Việt Nam. Quyền "
                           "lợi bắt buộc của người tiêu dùng theo luật không bị loại trừ.")},
    };
    return sections;
}
