#pragma once
// The air's forces on a ball in flight, as the ball's own flight steps with
// them, for those who predict a flight without a ball: the drag (N) at the
// speed (m/s), and the share of the spin's lift that the speed gives.
float BallDragForce(float speed);
float BallLiftShare(float speed);
