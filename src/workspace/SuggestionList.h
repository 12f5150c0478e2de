#pragma once

#include "model/Agent.h"
#include "model/CannedResponse.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QVBoxLayout;

// One clickable suggestion: a first text in full, then a second one on one line, cut at its end.
class SuggestionRow : public QAbstractButton {
    Q_OBJECT
public:
    SuggestionRow(QString first, QString second, QFont firstFont, QWidget* parent = nullptr);

    const QString& firstText() const { return m_first; }
    const QString& secondText() const { return m_second; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_first;
    QString m_second;
    QFont m_firstFont;
};

// The strip of suggestions above the composer: the rows it is given, in order, divided by lines
// and outlined. It keeps no selection and never closes itself; a click reports the row's index.
class SuggestionList : public QWidget {
    Q_OBJECT
public:
    QList<SuggestionRow*> rows() const { return m_rows; }

signals:
    void rowClicked(qsizetype index);

protected:
    // Mentions are outlined in the note colour; canned responses in the field border, with the
    // shortcut monospaced.
    SuggestionList(bool forMentions, QWidget* parent);
    struct RowText {
        QString first;
        QString second;
    };
    void setRows(const QList<RowText>& rows);
    void paintEvent(QPaintEvent* event) override;

private:
    const bool m_forMentions;
    QWidget* m_box = nullptr;
    QVBoxLayout* m_stack = nullptr;
    QList<SuggestionRow*> m_rows;
};

// Teammates to mention: "@" and the name, then the e-mail; outlined in the note colour.
class MentionSuggestionList : public SuggestionList {
    Q_OBJECT
public:
    explicit MentionSuggestionList(QWidget* parent = nullptr);
    void setMatches(QList<Agent> matches);
    const QList<Agent>& matches() const { return m_matches; }

signals:
    void selected(const Agent& agent);

private:
    QList<Agent> m_matches;
};

// Canned responses: "/" and the shortcut in a monospaced font, then the body.
class CannedSuggestionList : public SuggestionList {
    Q_OBJECT
public:
    explicit CannedSuggestionList(QWidget* parent = nullptr);
    void setMatches(QList<CannedResponse> matches);
    const QList<CannedResponse>& matches() const { return m_matches; }

signals:
    void selected(const CannedResponse& response);

private:
    QList<CannedResponse> m_matches;
};
