#include "features/auth/staff_access.h"

#include "ui/notice_host.h"
#include "ui/run_guarded.h"

std::shared_ptr<StaffRepository> reachStaffStore(QWidget *context, const StaffAccess &staff)
{
    try {
        if (staff.store)
            return staff.store();
        throw std::logic_error("no staff store was given");
    } catch (...) {
        showNotice(context, noticeTextFor(std::current_exception()));
        return nullptr;
    }
}
