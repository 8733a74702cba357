#include "app/screen_wrapper.h"

#include <QVBoxLayout>

ScreenWrapper::ScreenWrapper(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , child_(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}
