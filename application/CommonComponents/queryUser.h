#pragma once
// The question the device server asks the user (keep a legacy meter awake, a second meter was
// plugged in). The meter link adapter calls queryUser on its network thread; the application's
// shell installs the handler that shows (or, with two zero ids, closes) the alert on the main
// thread and returns at once. Without a handler the question is only logged.
#include <functional>

using QueryUserHandler = std::function<void(int messageId, int detailId)>;

void queryUser(int messageId, int detailId);
void setQueryUserHandler(QueryUserHandler handler);
