#ifndef ORAVEL_DOCX_ENGINE_H
#define ORAVEL_DOCX_ENGINE_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
