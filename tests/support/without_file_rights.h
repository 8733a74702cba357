#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it lives, the calling thread works without the rights that let root read, write and
// search past a file's mode (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH): a folder of mode 0300
// refuses to be read by it as it would by anyone else, whoever runs the tests. Other threads
// keep their rights, and the thread gets them back after. Without those rights (not root)
// nothing changes: the modes bite already.
class WithoutFileRights
{
public:
    WithoutFileRights()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutFileRights()
    {
        if (lowered_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileRights(const WithoutFileRights &) = delete;
    WithoutFileRights &operator=(const WithoutFileRights &) = delete;

private:
    __user_cap_header_struct header_ {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] {};
    bool lowered_ = false;
};
