/*
 * Declares one maker for each kind of position component, all with the same signature, so that a
 * single table type can hold any of them as a function pointer. Each is handed the XML element
 * describing the component and the camera it is made for. Forward declarations are enough, since
 * the types appear only behind pointers and references.
 */
#pragma once
// The factory tables' make operations of the position components (the rest
// live beside the tables).
class CameraComponent;
class GameCamera;
class XmlNode;

namespace CameraPartMakers {

CameraComponent* MakeFixedPos(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeFixedShakePos(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeFixedPosList(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeAnimPosList(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeManualPos(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeHeightDollyPos(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeRailPos(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeAutoOrbital(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeTargetedOrbital(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeManualOrbital(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeDirectionalOrbital(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeVolumeMap(const XmlNode& e, GameCamera* owner);
CameraComponent* MakeBlendPos(const XmlNode& e, GameCamera* owner);

}  // namespace CameraPartMakers
