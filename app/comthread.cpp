#include "comthread.h"

TComThread::TComThread(TGuiDispatcher* Dispatcher) : TThread(Dispatcher) {}

TComThread::~TComThread() = default;

void TComThread::Execute() {}
