/*
 * Entry points that act on a caller's Store, plus the demo logins.
 */
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class Store;

void seedFixture(Store& store);
void seedDemo(Store& store);
QList<QPair<QString, QString>> demoLogins(); // e-mail, password
