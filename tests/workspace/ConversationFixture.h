#pragma once

// The conversation view's tests: the system clock, for the messages' times, marks that last long
// enough to be seen, the teammates loaded, and the view hosted in a plain window.

#include "support/Look.h"
#include "support/SignedIn.h"
#include "support/Timings.h"
#include "workspace/ConversationDetailView.h"
#include "workspace/MessageListModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace std::chrono_literals;

struct ConversationFixture : SignedIn {
    std::unique_ptr<QWidget> window;

    ConversationFixture() : SignedIn(steadyTimings())
    {
        systemClock = true;
        withTeammates = true;
    }
    ~ConversationFixture()
    {
        window.reset();
        windDown();
    }

    // The view in a window of its own, shown; the model under the tester from the start.
    ConversationDetailView* open(const QString& id, QSize size = {520, 640})
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new ConversationDetailView(session.get(), id, window.get());
        new QAbstractItemModelTester(view->messageModel(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, view);
        layout->addWidget(view);
        window->show();
        return view;
    }
};
