// Waiting for the event loop to catch up, shared by the window and viewer tests.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include <limits>

namespace vorlan::test {

// Lets the event loop handle every event posted so far, the widgets' own
// low-priority update requests included: a marker posted now at the lowest
// priority comes after all of them. A check that something did not happen
// comes after this, so that it also fails when the thing happens late.
inline bool handlePostedEvents() {
    struct Marker : QObject {
        bool reached = false;
        bool event(QEvent* event) override {
            if (event->type() != QEvent::User) return QObject::event(event);
            reached = true;
            return true;
        }
    } marker;
    QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), std::numeric_limits<int>::min());
    return QTest::qWaitFor([&marker] { return marker.reached; }, 10000);
}

}  // namespace vorlan::test
