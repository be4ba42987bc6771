#pragma once
// The commands of tvlctl. Each returns normally on success and throws
// ECliFailure when the device or the link fails.

class TCliIo;
struct TCliRequest;

void RunPorts(TCliIo &io);
void RunMonitor(const TCliRequest &request, TCliIo &io);
void RunIdentify(const TCliRequest &request, TCliIo &io);
void RunRead(const TCliRequest &request, TCliIo &io);
void RunWrite(const TCliRequest &request, TCliIo &io);
void RunSend(const TCliRequest &request, TCliIo &io);
void RunFirmware(const TCliRequest &request, TCliIo &io);
void RunWiFi(const TCliRequest &request, TCliIo &io);
void RunNetModule(const TCliRequest &request, TCliIo &io);
void RunN2K(const TCliRequest &request, TCliIo &io);
// routes, modbus, mobs
void RunTables(const TCliRequest &request, TCliIo &io);
