// Interface skeleton: every method answers as an object without devices would.
#include "padloom/Internal.h"

#include <cstring>

Padloom::Padloom(unsigned count) : actionCount(count) {
    actions = new ActionMap_s[count]();
    actionCache = new ActionMap_s[count]();
    history = new JoyDevice_s[64]();
}

Padloom::~Padloom() {
    close();
    delete[] history;
    delete[] actionCache;
    delete[] actions;
}

int Padloom::start(void* host, int) {
    window = host;
    started = 1;
    return started;
}
void Padloom::close() {
    started = 0;
    devices = nullptr;
    autoMap = nullptr;
}
void Padloom::setupJoys() {}
void Padloom::setupSnows() {}
void Padloom::killJoys() {}
int Padloom::isSnowflake(unsigned long) {
    return 0;
}
int Padloom::peekJoys(Joystick_s**, unsigned*) {
    return 0;
}
int Padloom::peekHistory(JoyDevice_s**, unsigned*) {
    return 0;
}
int Padloom::seekJoys(GUID, char*, unsigned) {
    return 0;
}
unsigned Padloom::getCount() {
    return actionCount;
}
int Padloom::setName(unsigned, const char*) {
    return 0;
}
int Padloom::getName(unsigned, const char**) {
    return 0;
}
int Padloom::setKey(unsigned, unsigned char) {
    return 0;
}
int Padloom::getKey(unsigned, unsigned char*) {
    return 0;
}
int Padloom::setJoy(unsigned, GUID, unsigned) {
    return 0;
}
int Padloom::getJoy(unsigned, GUID*, unsigned*) {
    return 0;
}
int Padloom::getJoy(unsigned, Joystick_s**) {
    return 0;
}
void Padloom::setSource(KeySource_e s) {
    source = s;
}
void Padloom::refresh(int) {}
void Padloom::wmKey(unsigned, long) {}
void Padloom::dinputKey(unsigned char, int) {}
void Padloom::keyEvent(unsigned, unsigned char, int) {}
int Padloom::isPressed(unsigned) {
    return 0;
}
int Padloom::isMissing(unsigned) {
    return 0;
}
int Padloom::isMissing() {
    return 0;
}
int Padloom::scanKey(unsigned char*) {
    return 0;
}
int Padloom::scanJoys(GUID*, unsigned*) {
    return 0;
}
void Padloom::cache() {}
void Padloom::restore() {}
int Padloom::saveMap(const char*) {
    return 0;
}
int Padloom::loadMap(const char*) {
    return 0;
}
int Padloom::saveHistory(const char*) {
    return 0;
}
int Padloom::loadHistory(const char*) {
    return 0;
}
int Padloom::autoLoad(const char*) {
    return 0;
}
int Padloom::autoReady() {
    return 0;
}
int Padloom::autoSet() {
    return 0;
}
int Padloom::tableJoys(PadTable_s*) {
    return 0;
}
int Padloom::tableMapping(PadTable_s*) {
    return 0;
}
int Padloom::tableHistory(PadTable_s*) {
    return 0;
}
unsigned char Padloom::scanOfVirtualKey(unsigned) {
    return 0;
}
unsigned char Padloom::scanOfEvdevKey(unsigned) {
    return 0;
}
const char* Padloom::keyName(unsigned char) {
    return nullptr;
}
const char* Padloom::joyScanName(unsigned) {
    return nullptr;
}
const JoyAlias_s* Padloom::joyType(unsigned) {
    return &aJoyTypes[mTOTAL_JOYTYPES - 1];
}
int Padloom::findJoy(unsigned) const {
    return -1;
}
void Padloom::addHistory(const GUID&, uint16_t, uint16_t, const char*) {}
void Padloom::readJoystick(Joystick_s&) {}
