#pragma once
// The log's levels that the queue and the program's log calls share: 0 ordinary, the detail of
// every frame and reply; 1 errors and important events; kLogError the program's own errors and
// the lines that say why it stops, which no budget holds back (the queue's room still bounds
// them). Nothing a client or another user does may log at kLogError.
constexpr int kLogError = 2;
