#include <QLocalServer>
#include <QLocalSocket>

// A QTcpSocketLike name is not the class.
void speak(QLocalSocket* socket);
