/*
 * Declares one function taking a QNetworkAccessManager and one returning a QHostInfo.
 */
#include <QtNetwork/QNetworkAccessManager>

void fetch(QNetworkAccessManager* manager);
QHostInfo lookUp();
