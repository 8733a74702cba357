#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

// A line that tells the person their action is still under way: a turning indicator and a
// sentence. It appears only once the wait has lasted a moment, so a quick save never flickers,
// and goes as soon as the wait ends.
class WaitingLine : public QWidget
{
    Q_OBJECT

public:
    explicit WaitingLine(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    // Begins a wait: the line shows after `delayMs` unless stop() came first.
    void start(int delayMs = 300);
    void stop();

private:
    QLabel *text_;
    QTimer delay_;
};
