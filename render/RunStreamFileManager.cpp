#include "render/RunStreamFileManager.h"

RunStreamFileManager* RunStreamFileManager::m_pInstance = nullptr;
